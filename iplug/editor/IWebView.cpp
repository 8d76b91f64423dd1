/*
 * Forwards the editor's requests to the platform web view it owns, dropping them while none is
 * open. OpenWebView adds the page's scripts for its engine, sizes the view and then runs the ready
 * step; a successful navigation runs the content-loaded step.
 */
#include "iplug/editor/IWebView.h"

namespace iplug {

void IWebView::OpenWebView(std::unique_ptr<PlatformWebView> view, int x, int y, int width, int height)
{
  mView = std::move(view);
  if (mView->Engine() == WebEngine::WebKit)
  {
    mView->AddScriptToEveryDocument(kWebKitSendMessageScript, ScriptTime::DocumentStart);
    mView->AddScriptToEveryDocument(kViewportScript, ScriptTime::DocumentEnd);
    mView->AddScriptToEveryDocument(kNoContextMenuScript, ScriptTime::DocumentEnd);
  }
  else
  {
    mView->AddScriptToEveryDocument(kSendMessageScript, ScriptTime::DocumentStart);
    mView->AddScriptToEveryDocument(kNoContextMenuScript, ScriptTime::DocumentStart);
  }
  mView->SetBounds(x, y, width, height);
  // Comes last so that a page loaded from the ready step already gets every added script.
  OnWebViewReady();
}

void IWebView::CloseWebView()
{
  mView.reset();
}

void IWebView::LoadHTML(const char* html)
{
  if (mView)
    mView->LoadHTML(html);
}

void IWebView::EvaluateJavaScript(const std::string& script)
{
  if (mView)
    mView->EvaluateJavaScript(script);
}

void IWebView::EvaluateTogether(const std::function<void()>& calls)
{
  // Without a view the calls still run, and the scripts they evaluate are dropped.
  if (mView)
    mView->EvaluateTogether(calls);
  else
    calls();
}

void IWebView::SetWebViewBounds(int x, int y, int width, int height)
{
  if (mView)
    mView->SetBounds(x, y, width, height);
}

void IWebView::OnNavigationCompleted(bool succeeded)
{
  if (succeeded)
    OnWebContentLoaded();
}

} // namespace iplug
