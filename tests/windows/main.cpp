// Loads the cross-built Windows deliverables under Wine (or Windows) and
// checks them through their binary interfaces, then the plug-in's Windows
// services in process. Prints "N passed, N failed"; exits non-zero on any
// failure.
#include "CheckLog.h"
#include "Checks.h"
#include "Win32Module.h"

int main()
{
  using namespace tavrel::wintest;
  CheckLog log;
  CheckVst3Module(log, BesideProgram(L"" TAVREL_WIN_VST3_MODULE));
  CheckVst2Module(log, BesideProgram(L"" TAVREL_WIN_VST2_MODULE));
  CheckAaxModule(log, BesideProgram(L"" TAVREL_WIN_AAX_MODULE));
  CheckPlatformServices(log);
  log.PrintSummary();
  return log.AllPassed() ? 0 : 1;
}
