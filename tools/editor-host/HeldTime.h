#pragma once
#include <chrono>
#include <type_traits>

namespace editorhost {

// What a call costs the thread that makes it, measured from the object's
// construction: the time it holds the thread, which is the time it takes
// less the time the thread stood ready to run while the machine's
// processors ran others (on a busy machine that has nothing to do with the
// call); and, of the time held, how long the thread slept, waiting on a
// pipe, a process or a server.
class HeldTime
{
public:
  using Clock = std::chrono::steady_clock;

  struct Spent
  {
    Clock::duration held;
    Clock::duration waited;
    // The calls that held and slept the longest, where they are named.
    const char* heldIn = "";
    const char* waitedIn = "";
  };

  HeldTime();
  Spent Now() const;

private:
  struct Scheduled
  {
    Clock::duration running;
    Clock::duration ready;
  };
  static Scheduled SoFar();

  Clock::time_point mStart;
  Scheduled mStartScheduled;
};

// The most that any one of a series of calls has held its thread, and slept.
class LongestCall
{
public:
  template <class Call>
  decltype(auto) Time(const char* name, Call&& call)
  {
    const HeldTime clock;
    if constexpr (std::is_void_v<decltype(call())>)
    {
      call();
      Note(Named(clock.Now(), name));
    }
    else
    {
      auto result = call();
      Note(Named(clock.Now(), name));
      return result;
    }
  }
  void Note(HeldTime::Spent spent);
  HeldTime::Spent Longest() const { return mLongest; }

private:
  static HeldTime::Spent Named(HeldTime::Spent spent, const char* name)
  {
    spent.heldIn = spent.waitedIn = name;
    return spent;
  }

  HeldTime::Spent mLongest{};
};

} // namespace editorhost
