#include "app/linediff.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

std::vector<std::string> splitcrlf(const std::string &text)
{
    std::vector<std::string> out;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos)
            end = text.size();
        out.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return out;
}

// One line of a diff: kept (' '), removed ('-') or added ('+'), with
// where it stands before and after.
struct edit_t {
    char op;
    std::size_t ai, bi;
};

// The lines of `a` and `b` as kept, removed and added ones, the fewest
// changes first removed, then added, as diff gives them.
std::vector<edit_t> lineedits(const std::vector<std::string> &a, const std::vector<std::string> &b)
{
    // Lines alike at both ends need no table: a set changes a few lines of a
    // file that may hold many.
    std::size_t head = 0, tail = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head])
        ++head;
    while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
    const std::size_t n = a.size() - tail, m = b.size() - tail;
    // The longest common subsequence of the lines between, from the ends.
    const std::size_t cols = m - head + 1;
    std::vector<uint32_t> lcs((n - head + 1) * cols, 0);
    auto at = [&](std::size_t i, std::size_t j) -> uint32_t & { return lcs[(i - head) * cols + (j - head)]; };
    for (std::size_t i = n; i-- > head;)
        for (std::size_t j = m; j-- > head;)
            at(i, j) = a[i] == b[j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
    std::vector<edit_t> edits;
    for (std::size_t i = 0; i < head; ++i)
        edits.push_back({' ', i, i});
    for (std::size_t i = head, j = head; i < n || j < m;) {
        if (i < n && j < m && a[i] == b[j])
            edits.push_back({' ', i++, j++});
        else if (i < n && (j == m || at(i + 1, j) >= at(i, j + 1)))
            edits.push_back({'-', i++, j});
        else
            edits.push_back({'+', i, j++});
    }
    for (std::size_t t = 0; t < tail; ++t)
        edits.push_back({' ', n + t, m + t});
    return edits;
}

// The hunk of the change at edits[k] onto `out`: from CONTEXT lines before
// it to CONTEXT after the last change that follows within twice that.
// Returns where the hunk ends.
std::size_t addhunk(std::string &out, const std::vector<edit_t> &edits, std::size_t k,
                    const std::vector<std::string> &a, const std::vector<std::string> &b)
{
    constexpr std::size_t CONTEXT = 3;
    const std::size_t start = k >= CONTEXT ? k - CONTEXT : 0;
    std::size_t end = k;
    for (std::size_t gap = 0; end < edits.size() && gap <= 2 * CONTEXT; ++end)
        gap = edits[end].op == ' ' ? gap + 1 : 0;
    while (end > k && edits[end - 1].op == ' ')
        --end;
    end = std::min(edits.size(), end + CONTEXT);
    std::size_t acount = 0, bcount = 0;
    for (std::size_t e = start; e < end; ++e) {
        acount += edits[e].op != '+';
        bcount += edits[e].op != '-';
    }
    // An empty side is named by the line before it, as diff does.
    out += "@@ -" + std::to_string(edits[start].ai + (acount ? 1 : 0)) + "," + std::to_string(acount) + " +" +
           std::to_string(edits[start].bi + (bcount ? 1 : 0)) + "," + std::to_string(bcount) + " @@\n";
    for (std::size_t e = start; e < end; ++e)
        out += edits[e].op + (edits[e].op == '+' ? b[edits[e].bi] : a[edits[e].ai]) + "\n";
    return end;
}

} // namespace

std::string unifieddiff(const std::string &before, const std::string &after, const std::string &label)
{
    const std::vector<std::string> a = splitcrlf(before), b = splitcrlf(after);
    const std::vector<edit_t> edits = lineedits(a, b);
    std::string out;
    for (std::size_t k = 0; k < edits.size();) {
        if (edits[k].op == ' ') {
            ++k;
            continue;
        }
        if (out.empty())
            out = "--- " + label + "\n+++ " + label + " (after the changes)\n";
        k = addhunk(out, edits, k, a, b);
    }
    return out;
}
