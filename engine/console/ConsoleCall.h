#pragma once
// One parsed command as its handler sees it: the words after the command name, the script line
// number, helpers to read numbers, and the requests a handler may make (fail, wait, quit).

#include "engine/console/ConsoleResult.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class ConsoleCall {
public:
    ConsoleCall(std::string name, std::vector<std::string> args, int lineNumber);

    /// The command word.
    const std::string& name() const { return name_; }
    /// The words after the command word.
    const std::vector<std::string>& args() const { return args_; }
    std::size_t size() const { return args_.size(); }
    /// Word `i` after the command word (empty string when out of range).
    const std::string& operator[](std::size_t i) const;
    /// Script line number (0 when typed interactively without numbering).
    int lineNumber() const { return lineNumber_; }

    /// Word `i` as a whole decimal integer; nullopt when missing or not a number.
    std::optional<int> intArg(std::size_t i) const;
    /// Word `i` as a finite number; nullopt when missing or not a number.
    std::optional<float> floatArg(std::size_t i) const;

    /// Records why the command failed; returns false so a handler can `return call.fail(...)`.
    bool fail(std::string reason);
    /// The recorded failure reason (empty: none given, the usage is shown instead).
    const std::string& failure() const { return failure_; }

    /// Asks the driver to run `n` frames before the next line.
    void waitFrames(int n);
    /// Asks the driver to run this many real seconds before the next line.
    void waitRealSeconds(double seconds);
    /// Asks the driver to run frames until `cond` holds, reporting `failure` after `timeout` real seconds.
    void waitUntil(std::function<bool()> cond, std::string failure, double timeout = 30);
    /// Ends the script after this line.
    void quit();

    /// The requests made so far (status Ok or Quit).
    ConsoleResult& result() { return result_; }

private:
    std::string name_;
    std::vector<std::string> args_;
    int lineNumber_;
    std::string failure_;
    ConsoleResult result_;
};

} // namespace engine
