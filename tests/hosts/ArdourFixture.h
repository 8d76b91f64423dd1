#pragma once
#include "ArdourSession.h"

#include <gtest/gtest.h>

namespace hosttest {

// Builds one `Renders` (the scan and renders its tests read) for all tests of
// a suite; they skip themselves where Ardour 7 or `Renders::kScanner` is not
// installed.
template <class Renders>
class ArdourFixture : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    if (ArdourSession::Installed(Renders::kScanner))
      run = new Renders;
  }

  static void TearDownTestSuite()
  {
    delete run;
    run = nullptr;
  }

  void SetUp() override
  {
    if (!run)
      GTEST_SKIP() << "Ardour 7 (ardour7-lua) is not installed";
  }

  static inline Renders* run = nullptr;
};

} // namespace hosttest
