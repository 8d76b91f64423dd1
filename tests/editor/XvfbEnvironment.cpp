// Every editor test process starts an X server of its own, which $DISPLAY
// names while the tests run.
#include "PrivateXServer.h"

#include <gtest/gtest.h>

#include <memory>

namespace tavrel::test {

namespace {

class XvfbEnvironment : public ::testing::Environment
{
public:
  void SetUp() override { mServer = std::make_unique<PrivateXServer>(); }
  void TearDown() override { mServer.reset(); }

private:
  std::unique_ptr<PrivateXServer> mServer;
};

[[maybe_unused]] ::testing::Environment* const kXvfb = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

} // namespace

} // namespace tavrel::test
