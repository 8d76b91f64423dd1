// Loads the cross-built Windows deliverables under Wine (or Windows) and
// checks them through their binary interfaces, then the plug-in's Windows
// services in process. With "--editors-at-dpi N", for a second run after
// the prefix's DPI has changed to N, it checks only the modules with an
// editor. Prints "N passed, N failed"; exits non-zero on any failure.
#include "CheckLog.h"
#include "Checks.h"
#include "Win32Module.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
  using namespace tavrel::wintest;
  // Hosts that scale their editors are DPI-aware; Windows tells any other
  // process 96 DPI whatever the display's.
  SetProcessDPIAware();
  const bool editorsOnly = argc == 3 && std::strcmp(argv[1], "--editors-at-dpi") == 0;
  const unsigned editorDpi = editorsOnly ? unsigned(std::strtoul(argv[2], nullptr, 10)) : 96;

  CheckLog log;
  CheckVst3Module(log, BesideProgram(L"" TAVREL_WIN_VST3_MODULE), editorDpi);
  CheckVst2Module(log, BesideProgram(L"" TAVREL_WIN_VST2_MODULE), editorDpi);
  if (!editorsOnly)
  {
    CheckAaxModule(log, BesideProgram(L"" TAVREL_WIN_AAX_MODULE));
    CheckPlatformServices(log);
  }
  log.PrintSummary();
  return log.AllPassed() ? 0 : 1;
}
