/*
 * Tests for constructing the plug-in. A fresh instance holds its parameter defaults and one
 * "Empty" preset whose chunk matches the serialised state. Each construction makes four draws from
 * the C random generator. The creation mutex serialises constructions, and it is released even
 * when a construction throws.
 */
#include "PluginFixture.h"
#include "core/CreationLock.h"
#include "tests/hosts/Eventually.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace tavrel::test {
namespace {

using namespace std::chrono_literals;

// Long enough for a loaded machine to start a thread.
constexpr auto kPatience = 120s;

TEST(Creation, FreshInstanceHoldsDefaultsAndTheEmptyPreset)
{
  auto plugin = MakePlugin();
  for (int i = 0; i < kParamCount; ++i)
    EXPECT_EQ(plugin->GetParam(i)->Value(), plugin->GetParam(i)->GetDefault());

  ASSERT_EQ(plugin->NPresets(), 1);
  const iplug::PresetSlot* slot = plugin->GetPreset(0);
  EXPECT_TRUE(slot->initialized);
  EXPECT_STREQ(slot->name, "Empty");
  iplug::ByteChunk defaults;
  plugin->WriteStateChunk(defaults);
  ASSERT_EQ(slot->chunk.Size(), defaults.Size());
  // The preset chunk must equal the serialised defaults byte for byte, not just in size.
  EXPECT_EQ(0, std::memcmp(slot->chunk.GetData(), defaults.GetData(), size_t(defaults.Size())));

  EXPECT_EQ(plugin->cachedSampleRate, 0);
  EXPECT_TRUE(plugin->forceReset);
  EXPECT_EQ(plugin->GetUniqueID(), iplug::FourCC("T510"));
  EXPECT_EQ(plugin->GetMfrID(), 0x54766C72u);
  EXPECT_EQ(plugin->GetPluginVersionText(), "1.0.0");
}

// Four draws per instance, in the order pre ch0, pre ch1, post ch0, post ch1.
TEST(Creation, EachConstructionDrawsFourTolerances)
{
  // Reseeding replays the same sequence for the plug-ins. Each draw maps into -9..10, so a raw 25
  // gives 25 % 20 - 9 = -4, a tolerance of -0.04.
  std::srand(1234);
  int expected[8];
  for (int& r : expected)
    r = std::rand() % 20 - 9;

  std::srand(1234);
  auto first = MakePlugin();
  auto second = MakePlugin();
  const AnalogStage* stages[8] = {&first->preStage[0], &first->preStage[1], &first->postStage[0], &first->postStage[1],
                                  &second->preStage[0], &second->preStage[1], &second->postStage[0], &second->postStage[1]};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(stages[i]->tolerance, expected[i] / 100.0) << "stage " << i;
}

// Whether thread `id` of this process waits in the kernel on a lock.
bool WaitsOnALock(pid_t id)
{
  // The syscall file begins with the number of the call the thread is blocked in. If that cannot
  // be read as a number, for example while the thread runs, the function returns false.
  std::ifstream call("/proc/self/task/" + std::to_string(id) + "/syscall");
  long number = -1;
  return (call >> number) && number == SYS_futex;
}

TEST(Creation, LockSerialisesConstructions)
{
  std::atomic<bool> created{false};
  std::atomic<pid_t> creatorId{0};
  std::unique_ptr<TavrelT510> plugin;
  std::thread creator;
  {
    // Holding the mutex before the thread starts forces MakePlugin to block, so created must stay
    // false while the guard lives.
    std::lock_guard held(CreationMutex());
    creator = std::thread([&] {
      creatorId = gettid();
      plugin = MakePlugin();
      created = true;
    });
    // This waits for creatorId to be set, since before then the id 0 would name the wrong task.
    const bool waits = hosttest::Eventually([&] { return creatorId != 0 && WaitsOnALock(creatorId); }, kPatience);
    EXPECT_TRUE(waits) << "the constructing thread never waited on a lock";
    EXPECT_FALSE(created) << "a construction ran while another held the lock";
  }
  // The join comes only after the guard is released, or it would deadlock.
  creator.join();
  EXPECT_TRUE(created);
  EXPECT_NE(plugin, nullptr);
}

TEST(Creation, ThrowingConstructionLeavesNoLockHeld)
{
  EXPECT_THROW(CreateUnderCreationLock([]() -> TavrelT510* { throw std::runtime_error("no memory"); }),
               std::runtime_error);
  // The lock is tried from another thread, where try_lock fails if the throw left it held.
  std::thread other([] { EXPECT_TRUE(CreationMutex().try_lock()); CreationMutex().unlock(); });
  other.join();
  EXPECT_NE(MakePlugin(), nullptr);
}

} // namespace
} // namespace tavrel::test
