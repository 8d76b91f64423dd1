#include "GuardedCalls.h"

#include <nlohmann/json.hpp>

std::string GuardedCalls(const std::vector<std::string>& calls)
{
  if (calls.size() == 1)
    return calls.front();
  // An indirect eval runs its text as a script of its own in the global
  // scope; the texts travel as string literals, so none can disturb another.
  std::string script = "(function(calls){for(var i=0;i<calls.length;++i){try{(0,eval)(calls[i])}catch(e){}}})([";
  for (size_t i = 0; i < calls.size(); ++i)
  {
    if (i > 0)
      script += ',';
    script += nlohmann::json(calls[i]).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  return script + "]);";
}
