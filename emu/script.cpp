// Touch script parser.
#include "emu/script.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace emu {

namespace {

bool parseNumber(const std::string& s, double& out)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(s.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

bool parseCount(const std::string& s, uint32_t& out)
{
    if (s.empty() || s.size() > 9)
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    out = static_cast<uint32_t>(std::strtoul(s.c_str(), nullptr, 10));
    return true;
}

bool parseDuration(const std::string& s, uint64_t& ns)
{
    size_t unitAt = s.find_first_not_of("0123456789.");
    if (unitAt == 0 || unitAt == std::string::npos)
        return false;
    const std::string unit = s.substr(unitAt);
    double scale;
    if (unit == "s")
        scale = 1e9;
    else if (unit == "ms")
        scale = 1e6;
    else if (unit == "us")
        scale = 1e3;
    else
        return false;
    double v;
    if (!parseNumber(s.substr(0, unitAt), v) || v < 0 || v > 1e6)
        return false;
    ns = static_cast<uint64_t>(std::llround(v * scale));
    return true;
}

struct Parser {
    std::string error;

    bool fail(int line, const std::string& message)
    {
        error = "line " + std::to_string(line) + ": " + message;
        return false;
    }

    bool parseLine(const std::vector<std::string>& w, int line, Script::Step& step)
    {
        static const struct {
            const char* name;
            Script::Op op;
            const char* args; // n = number, c = count, d = duration
        } table[] = {
            {"screen", Script::Op::Screen, "cc"}, {"rate", Script::Op::Rate, "c"},
            {"touch", Script::Op::Touch, "nn"},   {"move", Script::Op::Move, "nn"},
            {"drag", Script::Op::Drag, "nnd"},    {"hold", Script::Op::Hold, "d"},
            {"wait", Script::Op::Wait, "d"},      {"lift", Script::Op::Lift, ""},
            {"raw", Script::Op::Raw, "cc"},       {"repeat", Script::Op::Repeat, "c"},
        };
        for (const auto& cmd : table) {
            if (w[0] != cmd.name)
                continue;
            const std::string args = cmd.args;
            if (w.size() - 1 != args.size())
                return fail(line, "'" + w[0] + "' takes " + std::to_string(args.size()) +
                                      " argument" + (args.size() == 1 ? "" : "s"));
            step.op = cmd.op;
            step.line = line;
            double* coords[] = {&step.x, &step.y};
            int coord = 0;
            for (size_t i = 0; i < args.size(); ++i) {
                const std::string& a = w[i + 1];
                if (args[i] == 'n') {
                    if (!parseNumber(a, *coords[coord++]))
                        return fail(line, "bad number '" + a + "'");
                } else if (args[i] == 'd') {
                    if (!parseDuration(a, step.durationNs))
                        return fail(line, "bad duration '" + a + "' (use a unit: 200ms, 1.5s)");
                } else {
                    uint32_t n;
                    if (!parseCount(a, n))
                        return fail(line, "bad count '" + a + "'");
                    if (step.op == Script::Op::Screen || step.op == Script::Op::Raw)
                        *coords[coord++] = n;
                    else
                        step.count = n;
                }
            }
            return checkRange(step, line);
        }
        return fail(line, "unknown command '" + w[0] + "'");
    }

    bool checkRange(const Script::Step& s, int line)
    {
        switch (s.op) {
        case Script::Op::Screen:
            if (s.x < 1 || s.y < 1 || s.x > 100000 || s.y > 100000)
                return fail(line, "screen extent out of range");
            break;
        case Script::Op::Rate:
            if (s.count < 1 || s.count > 10000)
                return fail(line, "rate must be 1..10000 reports per second");
            break;
        case Script::Op::Raw:
            if (s.x > 2047 || s.y > 2047)
                return fail(line, "raw values must be 0..2047");
            break;
        default:
            break;
        }
        return true;
    }
};

// Steps run with repeats unrolled, saturating at `limit + 1`.
uint64_t unrolledSteps(const std::vector<Script::Step>& steps, uint64_t limit)
{
    uint64_t total = 0;
    for (const auto& s : steps) {
        uint64_t n = 1;
        if (s.op == Script::Op::Repeat) {
            const uint64_t body = unrolledSteps(s.body, limit);
            n = body == 0 ? 0 : (s.count > (limit + 1) / body ? limit + 1 : s.count * body);
        }
        total += n;
        if (total > limit)
            return limit + 1;
    }
    return total;
}

} // namespace

bool Script::parse(const std::string& text, Script& script, std::string& error)
{
    script.steps.clear();
    error.clear();
    Parser p;
    // Open blocks: the step list being filled, and the repeat line for errors.
    std::vector<std::vector<Step>*> open{&script.steps};
    std::vector<int> openLines;

    std::istringstream in(text);
    std::string raw;
    int line = 0;
    bool ok = true;
    while (ok && std::getline(in, raw)) {
        ++line;
        const size_t hash = raw.find('#');
        if (hash != std::string::npos)
            raw.erase(hash);
        std::istringstream ws(raw);
        std::vector<std::string> words;
        for (std::string w; ws >> w;)
            words.push_back(w);
        if (words.empty())
            continue;
        if (words[0] == "end") {
            if (words.size() != 1)
                ok = p.fail(line, "'end' takes no arguments");
            else if (open.size() == 1)
                ok = p.fail(line, "'end' without 'repeat'");
            else {
                open.pop_back();
                openLines.pop_back();
            }
            continue;
        }
        Step step;
        ok = p.parseLine(words, line, step);
        if (!ok)
            break;
        open.back()->push_back(std::move(step));
        if (open.back()->back().op == Op::Repeat) {
            open.push_back(&open.back()->back().body);
            openLines.push_back(line);
        }
    }
    if (ok && open.size() > 1)
        ok = p.fail(openLines.back(), "'repeat' without 'end'");
    if (ok && unrolledSteps(script.steps, MAX_STEPS) > MAX_STEPS)
        ok = p.fail(line, "script runs more than " + std::to_string(MAX_STEPS) + " steps");
    if (!ok) {
        script.steps.clear();
        error = p.error;
    }
    return ok;
}

} // namespace emu
