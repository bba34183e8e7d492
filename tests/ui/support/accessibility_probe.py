#!/usr/bin/python3
"""Reads the window through the AT-SPI accessibility tree, as a screen reader does.

Usage: accessibility_probe.py main|typed|press|dialog DUMP_FILE
  main    the main window: its name, tabs, password entries, drop zones and banner
  typed   the Encrypt page's two entries, once TYPED_PASSWORD is typed in both: still password
          text, as many characters as the password rules count, and none of them readable
  press   the Encrypt drop zone's press action opens the file chooser
  dialog  the delete-or-hide dialog: its name, label and two buttons
The tree the case read is written to DUMP_FILE. Exits 1 with the reasons on a mismatch.
"""
import sys
import time

import pyatspi

WINDOW = "Cloakwing by"
DIALOG = "Delete or Hide Original?"
CHOOSER = "Choose files to encrypt"
ENCRYPT_RULE = ("Exactly 8 characters, with at least 1 uppercase letter and 1 special "
                "character such as ! or #.")
DECRYPT_RULE = "At least 4 characters: the password the files were encrypted with."
ZONE_DESCRIPTION = "Drop files here, or press Enter to choose them."
WAIT_SECONDS = 30
# Eight characters to the rules, nine UTF-16 units: one character lies outside the BMP.
TYPED_PASSWORD = "A!\U0001F44Dbcdef"

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def children(node):
    return [child for child in node if child is not None]


def walk(node):
    yield node
    for child in children(node):
        yield from walk(child)


def dump(node, depth=0):
    line = "  " * depth + f"[{node.getRoleName()}] {node.name!r}"
    if node.description:
        line += f" description={node.description!r}"
    text = node.queryText() if "Text" in pyatspi.listInterfaces(node) else None
    if text is not None and node.getRole() == pyatspi.ROLE_LABEL:
        line += f" text={text.getText(0, -1)!r}"
    actions = node.queryAction() if "Action" in pyatspi.listInterfaces(node) else None
    if actions is not None and actions.nActions:
        line += " actions=" + ",".join(actions.getName(i) for i in range(actions.nActions))
    lines = [line]
    for child in children(node):
        lines += dump(child, depth + 1)
    return lines


def top_level(role, name):
    """The program's window of `role` (any, for None) called `name`, once it is in the tree."""
    deadline = time.monotonic() + WAIT_SECONDS
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for application in children(desktop):
            for window in children(application):
                if role in (None, window.getRole()) and window.name == name:
                    return window
        time.sleep(0.2)
    seen = [f"{application.name}: [{window.getRoleName()}] {window.name!r}"
            for application in children(pyatspi.Registry.getDesktop(0))
            for window in children(application)]
    sys.exit(f"FAIL: no {role and pyatspi.Role(role)} named {name!r} in the accessibility tree, only {seen}")


def named(tree, role, name):
    return [node for node in walk(tree) if node.getRole() == role and node.name == name]


def one(tree, role, name):
    found = named(tree, role, name)
    check(len(found) == 1, f"{len(found)} {pyatspi.Role(role)} named {name!r}, not one")
    return found[0] if found else None


def action_names(node):
    actions = node.queryAction()
    return [actions.getName(i) for i in range(actions.nActions)]


def press_action(node):
    names = [name.lower() for name in action_names(node)]
    return names.index("press") if "press" in names else None


def read_main_window():
    window = top_level(None, WINDOW)
    tabs = [node.name for node in walk(window) if node.getRole() == pyatspi.ROLE_PAGE_TAB]
    check(tabs == ["\U0001F512 Encrypt", "\U0001F513 Decrypt"], f"tabs are {tabs}")
    for name, rule in [("Encryption password", ENCRYPT_RULE),
                       ("Confirm encryption password", ENCRYPT_RULE),
                       ("Decryption password", DECRYPT_RULE)]:
        entry = one(window, pyatspi.ROLE_PASSWORD_TEXT, name)
        if entry is not None:
            check(entry.description == rule, f"{name!r} is described as {entry.description!r}")
    for name in ["Files to encrypt", "Encrypted files to decrypt"]:
        zone = one(window, pyatspi.ROLE_PUSH_BUTTON, name)
        if zone is not None:
            check(zone.description == ZONE_DESCRIPTION,
                  f"{name!r} is described as {zone.description!r}")
            check(press_action(zone) is not None, f"{name!r} has no press: {action_names(zone)}")
    logo = [node for node in walk(window) if node.name == "Cloakwing logo"]
    check(len(logo) == 1, "no node named 'Cloakwing logo'")
    return window


def read_typed_entries():
    window = top_level(None, WINDOW)
    for name in ["Encryption password", "Confirm encryption password"]:
        entry = one(window, pyatspi.ROLE_PASSWORD_TEXT, name)
        if entry is None:
            continue
        text = entry.queryText()
        check(text.characterCount == len(TYPED_PASSWORD),
              f"{name!r} holds {text.characterCount} characters, not {len(TYPED_PASSWORD)}")
        shown = text.getText(0, -1)
        check(not any(character in shown for character in TYPED_PASSWORD),
              f"{name!r} reads out its password: {shown!r}")
    return window


def press_encrypt_zone():
    window = top_level(None, WINDOW)
    zone = one(window, pyatspi.ROLE_PUSH_BUTTON, "Files to encrypt")
    if zone is None or press_action(zone) is None:
        return window
    # Returns at once: the chooser opens from the program's event loop.
    check(zone.queryAction().doAction(press_action(zone)), "the press action was refused")
    return top_level(pyatspi.ROLE_DIALOG, CHOOSER)


def read_dialog():
    dialog = top_level(pyatspi.ROLE_DIALOG, DIALOG)
    labels = [node for node in walk(dialog) if node.getRole() == pyatspi.ROLE_LABEL]
    texts = [node.name for node in labels]
    check(any(text.startswith("Original file:\n") for text in texts),
          f"no label names the original file: {texts}")
    buttons = [one(dialog, pyatspi.ROLE_PUSH_BUTTON, name) for name in ["Delete", "Hide"]]
    # They take no press for a moment after the dialog appears; read them once they do.
    deadline = time.monotonic() + WAIT_SECONDS
    while None not in buttons and time.monotonic() < deadline:
        if all(button.getState().contains(pyatspi.STATE_ENABLED) for button in buttons):
            break
        time.sleep(0.1)
    for button in filter(None, buttons):
        check(press_action(button) is not None,
              f"{button.name!r} has no press: {action_names(button)}")
    return dialog


def main():
    case, dump_file = sys.argv[1], sys.argv[2]
    tree = {"main": read_main_window, "typed": read_typed_entries, "press": press_encrypt_zone,
            "dialog": read_dialog}[case]()
    with open(dump_file, "w", encoding="utf-8") as out:
        out.write("\n".join(dump(tree)) + "\n")
    for failure in failures:
        print(f"FAIL: {case}: {failure}", file=sys.stderr)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
