#pragma once
#include "core/TavrelT510.h"
#include "iplug/editor/Base64.h"
#include "iplug/editor/PlatformWebView.h"
#include "iplug/platform/SettingsFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tavrel::test {

// What the editor did with its web view.
struct WebViewLog
{
  std::vector<std::string> scripts;
  std::vector<iplug::ScriptTime> scriptTimes;
  std::vector<std::string> calls;
  std::vector<std::string> pages;
  std::vector<std::array<int, 4>> bounds;
};

// Stands in for the platform's web view.
class RecordingWebView : public iplug::PlatformWebView
{
public:
  explicit RecordingWebView(WebViewLog& log, iplug::WebEngine engine = iplug::WebEngine::WebView2)
    : mLog(log)
    , mEngine(engine)
  {
  }
  iplug::WebEngine Engine() const override { return mEngine; }
  void AddScriptToEveryDocument(const std::string& script, iplug::ScriptTime when) override
  {
    mLog.scripts.push_back(script);
    mLog.scriptTimes.push_back(when);
  }
  void LoadHTML(const char* html) override { mLog.pages.emplace_back(html); }
  void EvaluateJavaScript(const std::string& script) override { mLog.calls.push_back(script); }
  void SetBounds(int x, int y, int width, int height) override { mLog.bounds.push_back({x, y, width, height}); }

private:
  WebViewLog& mLog;
  iplug::WebEngine mEngine;
};

// The plug-in with what it tells the host, and the page messages it gets,
// written down.
class EditorPlugin : public TavrelT510
{
public:
  EditorPlugin() : TavrelT510(iplug::InstanceInfo{}) {}

  void BeginInformHostOfParamChange(int idx) override { hostNotices.push_back("begin " + std::to_string(idx)); }
  void EndInformHostOfParamChange(int idx) override { hostNotices.push_back("end " + std::to_string(idx)); }
  void ResizeHostEditorWindow(int width, int height) override { hostResizes.push_back({width, height}); }
  void HandleUiParameterChange(int idx, iplug::ChangeSource source) override { uiChanges.emplace_back(idx, source); }
  bool HandlePageMessage(int msgTag, int ctrlTag, int dataSize, const void* data) override
  {
    const auto* bytes = static_cast<const char*>(data);
    pageMessages.push_back({msgTag, ctrlTag, std::string(bytes, bytes + dataSize)});
    return TavrelT510::HandlePageMessage(msgTag, ctrlTag, dataSize, data);
  }

  struct PageMessage
  {
    int msgTag;
    int ctrlTag;
    std::string payload;
  };
  std::vector<std::string> hostNotices;
  std::vector<std::array<int, 2>> hostResizes;
  std::vector<std::pair<int, iplug::ChangeSource>> uiChanges;
  std::vector<PageMessage> pageMessages;
};

// A fresh settings folder and a plug-in whose editor can open in a
// recording web view.
class EditorTest : public ::testing::Test
{
protected:
  EditorTest()
  {
    std::filesystem::remove_all(SettingsFolder());
    plugin = std::make_unique<EditorPlugin>();
  }

  static std::string SettingsFolder() { return iplug::GetSettingsFolder(kPluginName); }

  void OpenEditor() { plugin->OpenEditor(std::make_unique<RecordingWebView>(log)); }

  // Opens the editor, lets the page load and forgets the page-load sequence.
  void OpenLoadedEditor()
  {
    OpenEditor();
    plugin->OnNavigationCompleted(true);
    log.calls.clear();
  }

  std::vector<std::string> TakeCalls() { return std::exchange(log.calls, {}); }

  // What a VST 2.4 or AAX host's parameter call does for the page: the
  // value is stored, then queued.
  void HostSetsForPage(int idx, double plain)
  {
    plugin->GetParam(idx)->Set(plain);
    plugin->EnqueueParamValueForPage(idx);
  }

  WebViewLog log;
  std::unique_ptr<EditorPlugin> plugin;
};

// The payload text of an SCMFD or SAMFD call: its quoted base64, decoded.
inline std::string PayloadOf(const std::string& call)
{
  const size_t open = call.find('"');
  const std::string base64 = call.substr(open + 1, call.rfind('"') - open - 1);
  std::string bytes(base64.size() / 4 * 3, '\0');
  bytes.resize(iplug::Base64Decode(base64, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()));
  return bytes;
}

} // namespace tavrel::test
