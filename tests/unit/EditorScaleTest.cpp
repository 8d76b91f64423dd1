#include "EditorFixture.h"

#include "iplug/editor/EditorScale.h"

#include <optional>

namespace tavrel::test {
namespace {

using iplug::EditorSize;

TEST(EditorScale, DpiGivesTheScaleAndSizesTruncateBothWays)
{
  struct Case
  {
    std::optional<unsigned> dpi;
    double scale;
    EditorSize size;
    EditorSize scaled;
    EditorSize back;
  };
  const Case cases[] = {
    {96, 1.0, {800, 600}, {800, 600}, {800, 600}},
    {120, 1.25, {800, 600}, {1000, 750}, {800, 600}},
    {144, 1.5, {800, 600}, {1200, 900}, {800, 600}},
    {192, 2.0, {800, 600}, {1600, 1200}, {800, 600}},
    {std::nullopt, 1.0, {800, 600}, {800, 600}, {800, 600}}, // no GetDpiForWindow
    {0, 1.0, {800, 600}, {800, 600}, {800, 600}},            // a window the system does not know
    // Odd sizes lose their fraction on the way out and again on the way back.
    {120, 1.25, {875, 657}, {1093, 821}, {874, 656}},
    {144, 1.5, {801, 601}, {1201, 901}, {800, 600}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.dpi ? std::to_string(*c.dpi) + " dpi" : "no dpi");
    const double scale = iplug::EditorScaleForDpi(c.dpi);
    EXPECT_EQ(scale, c.scale);
    const EditorSize scaled = iplug::ScaleEditorSize(c.size, scale);
    EXPECT_EQ(scaled, c.scaled);
    EXPECT_EQ(iplug::UnscaleEditorSize(scaled, scale), c.back);
  }
}

// Opening on a scaled parent: the host is asked for the scaled size only
// above 1, the web view gets the scaled bounds, and once it is ready the
// framework holds the size divided back.
TEST_F(EditorTest, OpeningOnAScaledParent)
{
  struct Case
  {
    double scale;
    EditorSize before;
    std::vector<std::array<int, 2>> hostRequests;
    std::array<int, 4> bounds;
    EditorSize after;
  };
  const Case cases[] = {
    {1.0, {800, 600}, {}, {0, 0, 800, 600}, {800, 600}},
    {1.5, {800, 600}, {{1200, 900}}, {0, 0, 1200, 900}, {800, 600}},
    {2.0, {800, 600}, {{1600, 1200}}, {0, 0, 1600, 1200}, {800, 600}},
    {1.25, {875, 657}, {{1093, 821}}, {0, 0, 1093, 821}, {874, 656}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE("scale " + std::to_string(c.scale));
    plugin = std::make_unique<EditorPlugin>();
    if (c.before != EditorSize{plugin->GetEditorWidth(), plugin->GetEditorHeight()})
      plugin->ResizeEditorFromPage(c.before.width, c.before.height);
    plugin->hostResizes.clear();
    log = {};

    plugin->OpenEditor(std::make_unique<RecordingWebView>(log), c.scale);
    EXPECT_EQ(plugin->hostResizes, c.hostRequests);
    EXPECT_EQ(log.bounds, (std::vector<std::array<int, 4>>{c.bounds}));
    EXPECT_EQ((EditorSize{plugin->GetEditorWidth(), plugin->GetEditorHeight()}), c.after);
    EXPECT_EQ(log.pages.size(), 1u) << "the page loads once the web view is ready";
  }
}

} // namespace
} // namespace tavrel::test
