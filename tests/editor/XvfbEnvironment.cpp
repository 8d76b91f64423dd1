#include "XvfbEnvironment.h"

#include "PrivateXServer.h"

#include <gtest/gtest.h>

#include <memory>

namespace tavrel::test {

namespace {

std::unique_ptr<PrivateXServer> gXServer;

class XvfbEnvironment : public ::testing::Environment
{
public:
  void SetUp() override { gXServer = std::make_unique<PrivateXServer>(); }
  void TearDown() override { gXServer.reset(); }
};

[[maybe_unused]] ::testing::Environment* const kXvfb = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

} // namespace

pid_t XvfbProcess() { return gXServer ? gXServer->Process() : 0; }

} // namespace tavrel::test
