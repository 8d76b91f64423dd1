// Stands in for the web-view helper: reads the lines the editor sends,
// writes the text of each page call ("eval" line) to <its own path>.calls,
// one call a line, and answers each document with a completed navigation,
// so that the editor runs its page-load sequence. What it has recorded is
// on disk before it waits for more.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

bool StartsWith(std::string_view line, std::string_view word) { return line.substr(0, word.size()) == word; }

void Answer(const char* line)
{
  const std::string text = std::string(line) + "\n";
  if (write(STDOUT_FILENO, text.data(), text.size()) < 0)
    std::perror("write");
}

} // namespace

int main(int, char** argv)
{
  std::FILE* record = std::fopen((std::string(argv[0]) + ".calls").c_str(), "w");
  if (!record)
    return 1;
  std::string pending;
  char buffer[65536];
  for (;;)
  {
    std::fflush(record);
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    pending.append(buffer, size_t(n));
    size_t start = 0;
    for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1)
    {
      const std::string_view line = std::string_view(pending).substr(start, end - start);
      if (StartsWith(line, "html "))
        Answer("loaded 1");
      else if (StartsWith(line, "eval "))
      {
        std::fwrite(line.data() + 5, 1, line.size() - 5, record);
        std::fputc('\n', record);
      }
    }
    pending.erase(0, start);
  }
  std::fclose(record);
  return 0;
}
