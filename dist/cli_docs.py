#!/usr/bin/env python3
"""Makes lumatrans-cli's manual pages and its bash completion from the program's own help texts.

Usage: cli_docs.py PROGRAM OUTDIR VERSION

Runs `PROGRAM --help` for the command list and `PROGRAM COMMAND --help` for each command, and writes
OUTDIR/man/lumatrans-cli.1, OUTDIR/man/lumatrans-cli-COMMAND.1 (one page per command) and
OUTDIR/lumatrans-cli.bash. The help texts follow one layout: a "Usage:" block, paragraphs, headed
blocks ("Options:", "Settings:", ...) of option lines indented by two spaces, each the option names
and their placeholders followed by a description that may go on over further indented lines, and an
"Exit status:" paragraph.
"""

import collections
import os
import re
import subprocess
import sys

NAME = "lumatrans-cli"
OPTION = re.compile(r"(?<![\w-])(-[a-zA-Z]|--[a-z][a-z0-9-]*)")
PLACEHOLDER = re.compile(r"^[A-Z][A-Z0-9|]*$")
# Placeholders whose values are paths, so they complete as file names.
PATH_PLACEHOLDERS = {"FILE", "DIR", "FOLDER"}


def help_text(program, *args):
    result = subprocess.run([program, *args, "--help"], capture_output=True, text=True, check=True)
    return result.stdout


def blocks(text):
    """The text as a list of blocks of lines, split at blank lines."""
    out, current = [], []
    for line in text.splitlines():
        if line.strip():
            current.append(line.rstrip())
        elif current:
            out.append(current)
            current = []
    if current:
        out.append(current)
    return out


def is_option_line(line):
    return line.startswith("  -")


# An option column entry: names, each with an optional placeholder ("-o, --output DIR, --same-folder",
# "--border-color C|none"); what follows it on the line is the description.
_NAME = r"(?:-[a-zA-Z]|--[a-z][a-z0-9-]*)(?: [A-Z][A-Z0-9]*(?:\|[a-z]+)?)?"
OPTION_USAGE = re.compile(rf"^\s*({_NAME}(?:, {_NAME})*)\s*(.*)$")


def split_option_line(line):
    """(option part, description) of one option line."""
    match = OPTION_USAGE.match(line)
    if not match:
        return line.strip(), ""
    return match.group(1), match.group(2).strip()


class Option:
    def __init__(self, usage, description):
        self.usage = usage
        self.description = description
        # Each name with the placeholder that follows it, if any: "--font NAME, --bold" gives
        # [("--font", "NAME"), ("--bold", None)].
        self.names = []
        for item in usage.split(", "):
            words = item.split()
            if not words or not OPTION.fullmatch(words[0]):
                continue
            value = words[1] if len(words) > 1 and PLACEHOLDER.match(words[1].split("|")[0]) else None
            self.names.append((words[0], value))
        # A short name written before its long one ("-o, --output DIR") takes the same value.
        for i in range(len(self.names) - 1):
            (short, value), (_, next_value) = self.names[i], self.names[i + 1]
            if value is None and not short.startswith("--") and next_value is not None:
                self.names[i] = (short, next_value)

    def choices(self):
        """The values the description lists first ("bmp, jpg or same (...)"), when it opens with a list."""
        match = re.match(r"^((?:[\w-]+, )*[\w-]+,? or [\w-]+)(?=$| \(|\.)", self.description)
        if not match:
            return []
        # A placeholder among the values ("none or WxH") is not a word to offer.
        words = re.split(r",? or |, ", match.group(1))
        return [word for word in words if word and not re.fullmatch(r"[A-Z]x[A-Z]", word)]


class Page:
    """One help text taken apart."""

    def __init__(self, text):
        self.synopsis = []
        self.description = []
        self.sections = []  # (heading, [Option])
        self.notes = []
        self.exit_status = ""
        self.commands = []  # (name, summary), only in the program's own help
        for block in blocks(text):
            first = block[0]
            if first.startswith("Usage: "):
                self.synopsis = [line.strip() for line in block]
                self.synopsis[0] = self.synopsis[0][len("Usage: "):]
            elif first.startswith("Exit status: "):
                self.exit_status = join(block)[len("Exit status: "):]
            elif first.endswith(":") and not first.startswith(" ") and len(block) > 1:
                heading = first[:-1]
                if heading == "Commands":
                    for line in block[1:]:
                        name, summary = line.strip().split(None, 1)
                        # The pointer to the command's own help is the manual page here.
                        summary = re.sub(r" \(see [a-z]+ --help\)$", "", summary)
                        self.commands.append((name, summary))
                    continue
                options = []
                for line in block[1:]:
                    if is_option_line(line):
                        options.append(Option(*split_option_line(line)))
                    elif options:
                        options[-1].description = join([options[-1].description, line])
                self.sections.append((heading, options))
            elif self.sections:
                self.notes.append(join(block))
            else:
                self.description.append(join(block))

    def options(self):
        return [option for _, options in self.sections for option in options]

    def verbs(self, command):
        """Words that follow the command in the usage lines ("profiles add NAME" gives "add")."""
        found = []
        for line in self.synopsis:
            words = line.split()
            if len(words) > 2 and words[1] == command and re.fullmatch(r"[a-z]+", words[2]):
                found.append(words[2])
        return found


def join(lines):
    return " ".join(line.strip() for line in lines if line.strip())


# --- manual pages -----------------------------------------------------------------------------


def roff(text):
    """Plain text as roff: backslashes escaped, `quoted commands` in bold, options with real hyphens."""
    text = text.replace("\\", "\\e")
    text = re.sub(r"`([^`]+)`", r"\\fB\1\\fR", text)
    text = OPTION.sub(lambda m: "\\fB" + m.group(1).replace("-", "\\-") + "\\fR", text)
    if text.startswith((".", "'")):
        text = "\\&" + text
    return text


def roff_usage(usage):
    """An option column entry: names in bold, placeholders in italics."""
    out = []
    for word in re.split(r"(\s+|,\s*|\|)", usage):
        if OPTION.fullmatch(word):
            out.append("\\fB" + word.replace("-", "\\-") + "\\fR")
        elif PLACEHOLDER.match(word):
            out.append("\\fI" + word + "\\fR")
        else:
            out.append(word.replace("\\", "\\e"))
    return "".join(out)


def roff_synopsis(line):
    words = line.split(" ", 2)
    head = "\\fB" + " ".join(words[:2]).replace("-", "\\-") + "\\fR"
    rest = roff_usage(words[2]) if len(words) > 2 else ""
    return (head + " " + rest).rstrip()


def man_page(title, summary, version, page, see_also):
    out = [
        f'.TH {title.upper()} 1 "" "{NAME} {version}" "User Commands"',
        ".SH NAME",
        f"{title.replace('-', chr(92) + '-')} \\- {roff(summary)}",
        ".SH SYNOPSIS",
        ".nf",
        *[roff_synopsis(line) for line in page.synopsis],
        ".fi",
    ]
    if page.description:
        out.append(".SH DESCRIPTION")
        for paragraph in page.description:
            out += [".PP", roff(paragraph)]
    if page.commands:
        out.append(".SH COMMANDS")
        for name, text in page.commands:
            out += [".TP", f"\\fB{name}\\fR", f"{roff(text)}; see \\fB{NAME}\\-{name}\\fR(1)."]
    if page.sections:
        out.append(".SH OPTIONS")
        for heading, options in page.sections:
            if heading != "Options" and len(page.sections) > 1 or heading.startswith("Options of"):
                out.append(f".SS {roff(heading)}")
            for option in options:
                out += [".TP", roff_usage(option.usage)]
                if option.description:
                    out.append(roff(option.description))
    if page.notes:
        out.append(".SH NOTES")
        for paragraph in page.notes:
            out += [".PP", roff(paragraph)]
    if page.exit_status:
        out += [".SH EXIT STATUS", roff(page.exit_status)]
    out += [".SH SEE ALSO", ",\n".join(f"\\fB{name.replace('-', chr(92) + '-')}\\fR(1)" for name in see_also)]
    return "\n".join(out) + "\n"


# --- bash completion --------------------------------------------------------------------------


def quoted(words):
    return "'" + " ".join(words).replace("'", "") + "'"


def completion(main, pages):
    lines = [
        f"# bash completion for {NAME}; made from its --help texts.",
        "",
        "_lumatrans_cli_files() {",
        "    if declare -F _filedir >/dev/null; then",
        '        _filedir "$@"',
        "    elif [[ ${1:-} == -d ]]; then",
        '        mapfile -t COMPREPLY < <(compgen -d -- "$cur")',
        "    else",
        '        mapfile -t COMPREPLY < <(compgen -f -- "$cur")',
        "    fi",
        "}",
        "",
        "_lumatrans_cli() {",
        "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}",
        "    COMPREPLY=()",
        "    if ((COMP_CWORD == 1)); then",
        f"        mapfile -t COMPREPLY < <(compgen -W {quoted([n for n, _ in main.commands] + main_options(main))}"
        ' -- "$cur")',
        "        return",
        "    fi",
        "    local options='' verbs=''",
        '    case "${COMP_WORDS[1]}" in',
    ]
    for command, page in pages:
        names = sorted({name for option in page.options() for name, _ in option.names})
        lines.append(f"    {command})")
        lines.append(f"        options={quoted(names + ['--help'] if '--help' not in names else names)}")
        verbs = page.verbs(command)
        if verbs:
            lines.append(f"        verbs={quoted(verbs)}")
        value_cases = collections.defaultdict(list)  # pattern body -> option names
        by_name = {name: option for option in page.options() for name, _ in option.names}
        for option in page.options():
            # "--image-position P  as --text-position" takes the other option's values.
            alias = re.match(r"^as (--[a-z][a-z0-9-]*)$", option.description)
            source = by_name.get(alias.group(1), option) if alias else option
            for name, value in option.names:
                if value is None:
                    continue
                choices = source.choices() if len(option.names) == 1 else []
                if choices:
                    body = f'mapfile -t COMPREPLY < <(compgen -W {quoted(choices)} -- "$cur")'
                elif value in PATH_PLACEHOLDERS:
                    body = "_lumatrans_cli_files" + (" -d" if value == "DIR" else "")
                else:
                    body = ":"  # a free value: nothing to offer
                value_cases[body].append(name)
        if value_cases:
            lines.append('        case "$prev" in')
            for body, names_ in value_cases.items():
                lines.append(f"        {'|'.join(names_)}) {body}; return ;;")
            lines.append("        esac")
        lines.append("        ;;")
    lines += [
        "    *) return ;;",
        "    esac",
        '    if [[ $cur == -* ]]; then',
        '        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")',
        '    elif ((COMP_CWORD == 2)) && [[ -n $verbs ]]; then',
        '        mapfile -t COMPREPLY < <(compgen -W "$verbs" -- "$cur")',
        "    else",
        "        _lumatrans_cli_files",
        "    fi",
        "}",
        f"complete -F _lumatrans_cli {NAME}",
    ]
    return "\n".join(lines) + "\n"


def main_options(page):
    return sorted({name for option in page.options() for name, _ in option.names})


def main(argv):
    if len(argv) != 4:
        sys.exit(__doc__)
    program, outdir, version = argv[1:]
    main_page = Page(help_text(program))
    if not main_page.commands:
        sys.exit(f"{program} --help lists no commands")
    pages = [(name, Page(help_text(program, name))) for name, _ in main_page.commands]

    man = os.path.join(outdir, "man")
    os.makedirs(man, exist_ok=True)
    for old in os.listdir(man):  # pages of commands that are gone
        os.remove(os.path.join(man, old))
    every = [NAME] + [f"{NAME}-{name}" for name, _ in main_page.commands] + ["lumatrans"]
    summary = main_page.description[0] if main_page.description else "The Lumatrans engine from a terminal."
    summary = summary[0].lower() + summary[1:].rstrip(".")
    write(os.path.join(man, f"{NAME}.1"), man_page(NAME, summary, version, main_page, every[1:]))
    for (name, page), (_, command_summary) in zip(pages, main_page.commands):
        title = f"{NAME}-{name}"
        write(os.path.join(man, f"{title}.1"),
              man_page(title, command_summary, version, page, [n for n in every if n != title]))
    write(os.path.join(outdir, f"{NAME}.bash"), completion(main_page, pages))


def write(path, text):
    with open(path, "w", encoding="utf-8") as out:
        out.write(text)


if __name__ == "__main__":
    main(sys.argv)
