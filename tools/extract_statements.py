#!/usr/bin/env python3
"""Collects the statement texts of the design document into a data file.

Usage: tools/extract_statements.py DOCUMENT.md > tests/platform/data/statements.txt

A statement is a double-quoted text beginning with SELECT, INSERT, UPDATE,
DELETE or BEGIN; lines written as "a" / "b" are joined with a line break,
values concatenated in ("..." + value + "...") are replaced by a placeholder:
X inside a quoted literal, ZZ_NAME where a table or column name is expected,
1 elsewhere. Output: one statement per record, records separated by a line
holding only "----", each record preceded by "# line N".
"""
import re
import sys

STRING = re.compile(r'"((?:[^"\\]|\\.)*)"')
START = re.compile(r'^\s*(SELECT|INSERT|UPDATE|DELETE|BEGIN)\b', re.I)
NEW_STATEMENT = re.compile(r'^\s*(SELECT|INSERT|UPDATE|DELETE)\b', re.I)
NAME_BEFORE = re.compile(r'(FROM|INTO|UPDATE|TABLE|JOIN|DELETE|MAX\(|MIN\(|SET|BY|\.)\s*$', re.I)


def unescape(s):
    return s.replace('\\r\\n', '\n').replace('\\r', '\n').replace('\\n', '\n').replace('\\t', '\t').replace('\\"', '"').replace('\\\\', '\\')


def placeholder(text, expr):
    if re.fullmatch(r'\s*(CR|LF|#13|#10|CRLF)(\s*\+\s*(CR|LF|#13|#10))*\s*', expr):
        return '\n'
    if text.count("'") % 2 == 1:
        return 'X'
    if re.search(r'\bIN\s*$', text, re.I):
        return '(1)'
        return 'X'
    if NAME_BEFORE.search(text) and not re.search(r'=\s*$', text):
        return 'ZZ_NAME'
    return '1'


def complete(text):
    t = text.strip().upper()
    # fragments: unbalanced parentheses or quotes, or a dangling end
    if t.count("'") % 2 or t.count('(') != t.count(')'):
        return False
    if re.search(r"(=|\(|,|\bAND|\bOR|\bWHERE|\bVALUES|\bIN|\bFROM|\bSET|\bBY|\|\|)$", t):
        return False
    if t.startswith('BEGIN'):
        return 'END' in t
    if t.startswith('SELECT'):
        return ' FROM ' in ' ' + t.replace('\n', ' ') + ' '
    if t.startswith('INSERT'):
        return 'INTO' in t and ('VALUES' in t or 'SELECT' in t)
    if t.startswith('UPDATE'):
        return ' SET ' in ' ' + t.replace('\n', ' ') + ' '
    if t.startswith('DELETE'):
        return True
    return False


def statements(lines):
    for number, line in enumerate(lines, 1):
        matches = list(STRING.finditer(line))
        i = 0
        while i < len(matches):
            m = matches[i]
            if not START.match(unescape(m.group(1))):
                i += 1
                continue
            text = unescape(m.group(1))
            j = i
            while j + 1 < len(matches):
                between = line[matches[j].end():matches[j + 1].start()]
                if NEW_STATEMENT.match(unescape(matches[j + 1].group(1))) and \
                        not re.search(r'(UNION|ALL|MINUS|INTERSECT|\()\s*$', text, re.I):
                    break
                nxt = unescape(matches[j + 1].group(1))
                if re.fullmatch(r'(\s|/|,|\[|\]|\band\b|\bthen\b|\ba tab\b)*', between) and \
                        re.match(r'\s*[A-Z(),]', nxt) and not re.match(r'\s*[A-Z][a-z]', nxt):
                    text += '\n' + nxt
                elif re.fullmatch(r'\s*/\s*', between):
                    text += '\n' + unescape(matches[j + 1].group(1))
                elif re.fullmatch(r'\s*\+\s*', between):
                    text += unescape(matches[j + 1].group(1))
                else:
                    cat = re.fullmatch(r'\s*\+\s*(.+?)\s*\+\s*', between)
                    if not cat or '"' in cat.group(1) or len(cat.group(1)) > 60:
                        break
                    text += placeholder(text, cat.group(1)) + unescape(matches[j + 1].group(1))
                j += 1
            tail = line[matches[j].end():]
            if re.match(r'\s*\+\s*[`\w(]', tail):
                text += placeholder(text, '')
            i = j + 1
            if complete(text):
                yield number, text
            else:
                sys.stderr.write('skipped fragment, line %d: %s\n' % (number, text.replace('\n', ' / ')[:150]))


def main():
    with open(sys.argv[1], encoding='utf-8') as f:
        lines = f.read().split('\n')
    seen = set()
    out = []
    for number, text in statements(lines):
        if text in seen:
            continue
        seen.add(text)
        out.append('# line %d\n%s' % (number, text))
    sys.stdout.write('\n----\n'.join(out) + '\n')


if __name__ == '__main__':
    main()
