#include "core/TavrelT510.h"
#include "ui/EmbeddedPage.h"

#include "iplug/editor/Base64.h"

#include <vector>

namespace tavrel {

// The page is decoded afresh for every opening, and its buffer lives only
// while the web view takes the text. The two zero bytes after the decoded
// page end it as a text.
void TavrelT510::LoadEmbeddedPage()
{
  std::vector<uint8_t> page(size_t(kEmbeddedPageDecodedSize) + 2, 0);
  iplug::Base64Decode(kEmbeddedPageBase64, page.data(), page.size());
  LoadHTML(reinterpret_cast<const char*>(page.data()));
}

} // namespace tavrel
