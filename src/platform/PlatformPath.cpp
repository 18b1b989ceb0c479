#include "platform/PlatformPath.h"

namespace PlatformPath {

namespace {

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool SameChar(char a, char b) {
    if (IsSeparator(a) && IsSeparator(b))
        return true;
    return LowerAscii(a) == LowerAscii(b);
}

std::string_view TrimTrailingSeparators(std::string_view path) {
    while (!path.empty() && IsSeparator(path.back()))
        path.remove_suffix(1);
    return path;
}

} // namespace

bool IsContainedName(std::string_view name) {
    if (name.find('\0') != std::string_view::npos)
        return false;
    if (!name.empty() && IsSeparator(name.front()))
        return false;
    if (name.size() >= 2 && name[1] == ':' && IsAsciiLetter(name[0]))
        return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = start;
        while (end < name.size() && !IsSeparator(name[end]))
            ++end;
        if (name.substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    return true;
}

std::vector<std::string_view> SplitComponents(std::string_view name) {
    std::vector<std::string_view> components;
    std::size_t start = 0;
    while (start < name.size()) {
        std::size_t end = start;
        while (end < name.size() && !IsSeparator(name[end]))
            ++end;
        const std::string_view component = name.substr(start, end - start);
        if (!component.empty() && component != ".")
            components.push_back(component);
        start = end + 1;
    }
    return components;
}

namespace {

// The last separator's index, or npos. A plain loop: lookups through many folders call this for
// every folder, and find_last_of searches its set once per character.
std::size_t LastSeparator(std::string_view name) {
    for (std::size_t i = name.size(); i-- > 0;) {
        if (IsSeparator(name[i]))
            return i;
    }
    return std::string_view::npos;
}

} // namespace

std::string_view FileNamePart(std::string_view name) {
    const std::size_t last = LastSeparator(name);
    return last == std::string_view::npos ? name : name.substr(last + 1);
}

std::string_view FolderPart(std::string_view name) {
    const std::size_t last = LastSeparator(name);
    return last == std::string_view::npos ? std::string_view() : name.substr(0, last + 1);
}

std::string ToDiskSeparators(std::string_view path) {
    std::string result(path);
    for (char& c : result) {
        if (c == '\\')
            c = '/';
    }
    return result;
}

std::string ToLowerAscii(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        c = LowerAscii(c);
    return result;
}

std::string NormalizeAbsolute(std::string_view path) {
    std::vector<std::string_view> kept;
    for (std::string_view component : SplitComponents(path)) {
        if (component == "..") {
            if (!kept.empty())
                kept.pop_back();
        } else {
            kept.push_back(component);
        }
    }
    if (kept.empty())
        return "/";
    std::string out;
    for (std::string_view component : kept) {
        out += '/';
        out += component;
    }
    return out;
}

bool SamePath(std::string_view a, std::string_view b) {
    a = TrimTrailingSeparators(a);
    b = TrimTrailingSeparators(b);
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!SameChar(a[i], b[i]))
            return false;
    }
    return true;
}

bool StripRoot(std::string_view root, std::string_view path, std::string_view* rest) {
    if (root.empty())
        return false;
    root = TrimTrailingSeparators(root);
    if (path.size() < root.size())
        return false;
    for (std::size_t i = 0; i < root.size(); ++i) {
        if (!SameChar(root[i], path[i]))
            return false;
    }
    std::string_view remainder = path.substr(root.size());
    if (!remainder.empty() && !IsSeparator(remainder.front()))
        return false;
    while (!remainder.empty() && IsSeparator(remainder.front()))
        remainder.remove_prefix(1);
    if (rest != nullptr)
        *rest = remainder;
    return true;
}

bool MatchesPattern(std::string_view pattern, std::string_view name) {
    if (pattern.find_first_of("/\\") != std::string_view::npos)
        return false;
    enum Kind : unsigned char { eLiteral, eOne, eAny, eAnyBeforeDot, eDotOrEnd };
    struct Token {
        Kind kind;
        char c;
    };
    std::vector<Token> tokens;
    tokens.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        const bool atEnd = i + 1 == pattern.size();
        if (c == '*')
            tokens.push_back({next == '.' ? eAnyBeforeDot : eAny, c});
        else if (c == '?')
            tokens.push_back({eOne, c});
        else if (c == '.' && (atEnd || next == '*' || next == '?'))
            tokens.push_back({eDotOrEnd, c});
        else
            tokens.push_back({eLiteral, LowerAscii(c)});
    }
    const std::size_t lastDot = name.rfind('.');
    // row[n]: the tokens from t on match the name from n on; after[n]: the same from t + 1 on.
    // Filled from the back, so the cost stays tokens times characters whatever the stars.
    std::vector<unsigned char> row(name.size() + 1, 0);
    std::vector<unsigned char> after(name.size() + 1, 0);
    after[name.size()] = 1;
    for (std::size_t t = tokens.size(); t-- > 0;) {
        const Token token = tokens[t];
        for (std::size_t n = name.size() + 1; n-- > 0;) {
            const bool more = n < name.size();
            bool match = false;
            switch (token.kind) {
            case eLiteral:
                match = more && LowerAscii(name[n]) == token.c && after[n + 1];
                break;
            case eOne:
                match = more && name[n] != '.' && after[n + 1];
                break;
            case eAny:
                match = after[n] || (more && row[n + 1]);
                break;
            case eAnyBeforeDot:
                match = after[n] || (more && n != lastDot && row[n + 1]);
                break;
            case eDotOrEnd:
                match = (more && name[n] == '.' && after[n + 1]) || (!more && after[n]);
                break;
            }
            row[n] = match ? 1 : 0;
        }
        row.swap(after);
    }
    return after[0] != 0;
}

bool IsInsideFolder(std::string_view folder, std::string_view path) {
    while (folder.size() > 1 && folder.back() == '/')
        folder.remove_suffix(1);
    if (path.size() < folder.size() || path.compare(0, folder.size(), folder) != 0)
        return false;
    return path.size() == folder.size() || folder == "/" || path[folder.size()] == '/';
}

} // namespace PlatformPath
