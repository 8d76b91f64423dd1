#pragma once
#include "X11Window.h"

#include <string>

namespace editorhost {

// The embedder's side of XEmbed, for hosts that embed editors that way: it
// takes in the window that appears in the editor window, gives it the
// keyboard focus when it asks, and hands on the keys the host receives from
// then on. The X input focus itself stays with the host. It listens to the
// window's events, and must exist before the editor opens.
class XEmbedEmbedder
{
public:
  enum class Mode
  {
    // Tells the new window it is embedded, and nothing more.
    Lenient,
    // As the VST3 SDK's editor host does: reads the new window's
    // _XEMBED_INFO as soon as it hears of the window, and refuses it when
    // the property is missing or already says the window is mapped;
    // otherwise maps it, gives it the editor window's size, tells it it is
    // embedded and hands it the focus.
    Strict,
  };

  explicit XEmbedEmbedder(X11Window& window, Mode mode = Mode::Lenient);
  ~XEmbedEmbedder();
  XEmbedEmbedder(const XEmbedEmbedder&) = delete;
  XEmbedEmbedder& operator=(const XEmbedEmbedder&) = delete;

  bool Embedded() const { return mClient != 0; }
  bool ClientHasFocus() const { return mClientFocused; }
  // Why the window that appeared was refused; empty while none was.
  const std::string& Refusal() const { return mRefusal; }

private:
  void Handle(_XEvent& event);
  void Take(unsigned long window);
  // Why the window cannot be embedded strictly; empty when it can.
  std::string WhyNotEmbeddable(unsigned long window) const;
  void Send(long message, long detail = 0);

  X11Window& mWindow;
  Mode mMode;
  unsigned long mXEmbed = 0;
  unsigned long mXEmbedInfo = 0;
  unsigned long mClient = 0;
  bool mClientFocused = false;
  std::string mRefusal;
};

} // namespace editorhost
