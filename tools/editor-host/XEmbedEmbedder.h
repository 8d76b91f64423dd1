#pragma once
#include "X11Window.h"

namespace editorhost {

// The embedder's side of XEmbed, for hosts that embed editors that way: it
// takes in the window that appears in the editor window, gives it the
// keyboard focus when it asks, and hands on the keys the host receives from
// then on. The X input focus itself stays with the host. It listens to the
// window's events, and must exist before the editor opens.
class XEmbedEmbedder
{
public:
  explicit XEmbedEmbedder(X11Window& window);
  ~XEmbedEmbedder();
  XEmbedEmbedder(const XEmbedEmbedder&) = delete;
  XEmbedEmbedder& operator=(const XEmbedEmbedder&) = delete;

  bool Embedded() const { return mClient != 0; }
  bool ClientHasFocus() const { return mClientFocused; }

private:
  void Handle(_XEvent& event);
  void Send(long message, long detail = 0);

  X11Window& mWindow;
  unsigned long mXEmbed = 0;
  unsigned long mClient = 0;
  bool mClientFocused = false;
};

} // namespace editorhost
