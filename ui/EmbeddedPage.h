#pragma once

// The editor page, one HTML document as standard base64 text, and its decoded length.
namespace tavrel {

extern const char kEmbeddedPageBase64[];
extern const int kEmbeddedPageDecodedSize;

}  // namespace tavrel
