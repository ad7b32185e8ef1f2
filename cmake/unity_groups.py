#!/usr/bin/env python3
"""Splits each target's sources into unity groups whose files can share a
translation unit: unity_groups.py SIZE LIST reads "TARGET FILE" lines from
the file LIST and prints "TARGET GROUP FILE" lines.

Files joined into one unit clash when they declare the same name with
internal linkage (a helper in an anonymous namespace, a static function, a
namespace-scope constant, a local alias, a macro), and when one declares
such a name that another uses unqualified for something else (a local
error_of hides the fixtures' template of that name). Every such name of a
file and every unqualified name it uses are collected (a textual scan that
may report more names than there are, never knowingly fewer), and each
file joins the first group of fewer than SIZE files with which it shares
neither. A file the scan cannot read goes unprinted and compiles on its own.
"""
import re
import sys

KEYWORDS = set(
    "alignas auto bool char char8_t class const consteval constexpr constinit decltype default "
    "delete double enum explicit extern final float friend inline int long mutable namespace "
    "noexcept operator override private protected public return short signed sizeof static "
    "struct template this thread_local typename union unsigned using virtual void volatile std".split())
# Macros whose uses at namespace scope read like declarations.
IGNORED = {"TEST", "TEST_F", "TEST_P", "TYPED_TEST", "TYPED_TEST_SUITE", "INSTANTIATE_TEST_SUITE_P",
           "static_assert", "MATCHER", "MATCHER_P", "MATCHER_P2"}


def strip(text):
    text = re.sub(r"//[^\n]*", "", text)
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    text = re.sub(r'R"([^(\s]*)\((.*?)\)\1"', '""', text, flags=re.S)
    text = re.sub(r'"(\\.|[^"\\\n])*"', '""', text)
    text = re.sub(r"'(\\.|[^'\\\n])*'", "''", text)
    return re.sub(r"^\s*#[^\n]*(\\\n[^\n]*)*", "", text, flags=re.M)


def declared_name(statement):
    """The name a namespace-scope declaration introduces, or None."""
    s = re.sub(r"template\s*<[^;{}]*?>\s*", "", statement).strip()
    s = re.sub(r"\[\[[^\]]*\]\]\s*", "", s)
    if not s or re.match(r"namespace\s+\w+\s*=", s):  # an alias may be repeated
        return None
    m = re.match(r"(?:struct|class|union|enum(?:\s+class|\s+struct)?)\s+([A-Za-z_]\w*)\s*(?:final\s*)?(?::(?!:)|\{|$)", s)
    if m:
        return m.group(1)
    m = re.match(r"using\s+([A-Za-z_]\w*)\s*=", s)
    if m:
        return m.group(1)
    if s.startswith("using ") or s.startswith("extern ") or s.startswith("friend "):
        return None
    depth, last, qualified = 0, None, False
    for m in re.finditer(r"[A-Za-z_]\w*|::|[(<>=\[{;,]", s):
        tok = m.group(0)
        if tok == "<":
            depth += 1
        elif tok == ">":
            depth = max(0, depth - 1)
        elif depth:
            continue
        elif tok in "(=[{;,":
            break
        elif tok == "::":
            last, qualified = None, True
        else:
            last, qualified = tok, qualified and last is None
    # A qualified name (Widget::draw) defines what a header declared.
    return last if last and not qualified and last not in KEYWORDS else None


def used_names(text):
    """The names a file's code names without a qualifier or an object."""
    return set(re.findall(r"(?<![.\w>:])([A-Za-z_]\w*)", text))


def internal_names(path):
    """(names declared with internal linkage, names used) of one file."""
    raw = open(path, encoding="utf-8").read()
    names = set(re.findall(r"^\s*#\s*define\s+([A-Za-z_]\w*)", raw, flags=re.M))
    text = strip(raw)
    scopes = []  # "anon" or "named" for each open namespace
    statement = ""
    i, n = 0, len(text)

    def note(stmt, anonymous):
        stmt = stmt.strip()
        internal = anonymous or re.match(r"(static|constexpr|const|inline\s+constexpr)\s", stmt) \
            or re.match(r"(using\s+\w+\s*=|struct\s|class\s|enum\s|union\s)", stmt)
        if internal:
            if not anonymous and stmt.startswith("static "):
                stmt = stmt[7:]
            name = declared_name(stmt)
            if name and name not in IGNORED:
                names.add(name)

    while i < n:
        c = text[i]
        if c == "{":
            head, statement = statement.strip(), ""
            if re.fullmatch(r"(inline\s+)?namespace", head):
                scopes.append("anon")
            elif re.fullmatch(r"(inline\s+)?namespace\s+[\w:]+", head) or re.fullmatch(r'extern\s*""', head):
                scopes.append("named")
            else:
                # A definition: its name counts, its body is skipped.
                note(head, bool(scopes) and scopes[-1] == "anon")
                depth = 1
                i += 1
                while i < n and depth:
                    depth += {"{": 1, "}": -1}.get(text[i], 0)
                    i += 1
                continue
        elif c == "}":
            if scopes:
                scopes.pop()
            statement = ""
        elif c == ";":
            note(statement, bool(scopes) and scopes[-1] == "anon")
            statement = ""
        elif c == "(":
            depth, j = 1, i + 1
            while j < n and depth:
                depth += {"(": 1, ")": -1}.get(text[j], 0)
                j += 1
            statement += text[i:j]
            i = j
            continue
        else:
            statement += c
        i += 1
    return names, used_names(text)


def main():
    size = int(sys.argv[1])
    groups = {}  # target -> [[declared, used, count]]
    with open(sys.argv[2], encoding="utf-8") as listing:
        entries = [line.split(None, 1) for line in listing.read().splitlines() if line.strip()]
    for target, path in entries:
        try:
            declared, used = internal_names(path)
        except (OSError, UnicodeDecodeError):
            continue
        own = groups.setdefault(target, [])
        for index, group in enumerate(own):
            if group[2] < size and not (group[0] & (declared | used)) and not (group[1] & declared):
                group[0] |= declared
                group[1] |= used
                group[2] += 1
                break
        else:
            index = len(own)
            own.append([set(declared), set(used), 1])
        print(target, index, path)


if __name__ == "__main__":
    main()
