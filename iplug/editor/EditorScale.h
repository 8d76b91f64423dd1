#pragma once
#include <optional>

namespace iplug {

// A Windows window's pixels per page pixel, from its DPI. Without a DPI (a
// system without GetDpiForWindow) or with none it knows (0, for a window it
// does not know) the editor is not scaled.
inline double EditorScaleForDpi(std::optional<unsigned> dpi)
{
  return dpi && *dpi != 0 ? *dpi / 96.0 : 1.0;
}

struct EditorSize
{
  int width;
  int height;
  bool operator==(const EditorSize&) const = default;
};

// Both directions truncate each side to whole pixels.
inline EditorSize ScaleEditorSize(EditorSize size, double scale)
{
  return {int(size.width * scale), int(size.height * scale)};
}

inline EditorSize UnscaleEditorSize(EditorSize size, double scale)
{
  return {int(size.width / scale), int(size.height / scale)};
}

} // namespace iplug
