#include "iplug/editor/Base64.h"
#include "iplug/IPluginBase.h"
#include "iplug/editor/WebViewEditorDelegate.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace iplug {

namespace {

// Appends one formatted piece of at most 8192 characters.
void AppendPiece(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendPiece(std::string& text, const char* format, ...)
{
  char piece[8193];
  va_list args;
  va_start(args, format);
  std::vsnprintf(piece, sizeof piece, format, args);
  va_end(args);
  text += piece;
}

// The call text; empty when it would reach the bound, which no call may.
std::string FormatCall(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatCall(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  va_list measure;
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length < 0 || size_t(length) >= WebViewEditorDelegate::kMaxCallLength)
  {
    va_end(args);
    return {};
  }
  std::string call(size_t(length) + 1, '\0');
  std::vsnprintf(call.data(), call.size(), format, args);
  va_end(args);
  call.pop_back();
  return call;
}

} // namespace

// Calls from other threads that no waiting host value came before go to the
// page ahead of this one; the rest wait with those values for the tick.
void WebViewEditorDelegate::Deliver(std::string call)
{
  if (call.empty())
    return;
  if (!OnEditorThread())
  {
    mPendingCalls.HandOver(std::move(call));
    return;
  }
  if (mPendingCalls.CallsWaiting())
    mPendingCalls.PassOnCallsAhead([this](const std::string& waiting) { EvaluateJavaScript(waiting); });
  EvaluateJavaScript(call);
}

// On the editor's thread, what waits goes to the page. Elsewhere, with the
// editor closed, it is dropped; while it is open, it is left to the
// editor's thread.
void WebViewEditorDelegate::PassOnPendingCalls()
{
  const bool toPage = OnEditorThread();
  if ((!toPage && EditorIsOpen()) || !mPendingCalls.AnyWaiting())
    return;
  mPendingCalls.PassOn(
    [&](int paramIdx) {
      if (toPage)
        EvaluateJavaScript(ParameterValueCall(paramIdx, mPlugin.GetParam(paramIdx)->Value(), false));
    },
    [&](const std::string& call) {
      if (toPage)
        EvaluateJavaScript(call);
    });
}

std::string WebViewEditorDelegate::ParameterValueCall(int paramIdx, double value, bool normalized) const
{
  if (!normalized)
  {
    const IParam& param = *mPlugin.GetParam(paramIdx);
    value = std::clamp(param.ToNormalized(param.Constrain(value)), 0.0, 1.0);
  }
  return FormatCall("SPVFD(%i, %f)", paramIdx, value);
}

void WebViewEditorDelegate::SendParameterValueToPage(int paramIdx, double value, bool normalized)
{
  if (EditorIsOpen())
    Deliver(ParameterValueCall(paramIdx, value, normalized));
}

void WebViewEditorDelegate::SendControlValueToPage(int ctrlTag, double value)
{
  if (EditorIsOpen())
    Deliver(FormatCall("SCVFD(%i, %f)", ctrlTag, value));
}

void WebViewEditorDelegate::SendControlMessageToPage(int ctrlTag, int msgTag, int dataSize, const void* data)
{
  if (!EditorIsOpen())
    return;
  const std::string base64 = Base64Encode(data, size_t(dataSize));
  Deliver(FormatCall("SCMFD(%i, %i, %i, \"%s\")", ctrlTag, msgTag, int(Base64SizeWithTerminator(size_t(dataSize))),
                     base64.c_str()));
}

void WebViewEditorDelegate::SendArbitraryMessageToPage(int msgTag, int dataSize, const void* data)
{
  if (!EditorIsOpen())
    return;
  const std::string base64 = Base64Encode(data, size_t(dataSize));
  Deliver(FormatCall("SAMFD(%i, %lu, \"%s\")", msgTag,
                     static_cast<unsigned long>(Base64SizeWithTerminator(size_t(dataSize))), base64.c_str()));
}

void WebViewEditorDelegate::SendAllParameterValues()
{
  for (int i = 0; i < mPlugin.NParams(); ++i)
    SendParameterValueToPage(i, mPlugin.GetParam(i)->GetNormalized(), true);
}

// The pieces and their blanks are what the page's parser has always been
// given; the name goes in unescaped.
void WebViewEditorDelegate::WriteParameterDescription(std::string& text, int paramIdx) const
{
  const IParam& param = *mPlugin.GetParam(paramIdx);
  AppendPiece(text, "{");
  AppendPiece(text, "\"id\":%i, ", paramIdx);
  AppendPiece(text, "\"name\":\"%s\", ", param.GetName().c_str());
  if (const char* type = param.GetTypeName())
    AppendPiece(text, "\"type\":\"%s\", ", type);
  AppendPiece(text, "\"min\":%f, ", param.GetMin());
  AppendPiece(text, "\"max\":%f, ", param.GetMax());
  AppendPiece(text, "\"default\":%f, ", param.GetDefault());
  AppendPiece(text, "\"step\":%f, ", param.GetStep());
  AppendPiece(text, "\"rate\":\"control\",");
  AppendPiece(text, "\"displayType\":%i,", param.GetDisplayType());
  const char* displayText = param.GetDisplayText(std::trunc(param.Value()));
  const bool hasDisplayText = displayText && *displayText;
  AppendPiece(text, "\"label\":\"%s\"", hasDisplayText ? "" : param.GetLabel().c_str());
  AppendPiece(text, "}");
}

} // namespace iplug
