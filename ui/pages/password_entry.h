#pragma once
// A masked password entry that shows one bullet for every character the password rules count
// (Unicode code points), where a plain line edit in password mode shows one per UTF-16 unit
// and lets the cursor, Delete and a selection stop inside a character outside the BMP.
//
// The line edit underneath holds one placeholder per character and never the password: it
// moves the cursor, selects, removes and undoes over placeholders, so every position it has is
// a character position, and what it could leak (its text, its undo history, what it tells an
// input method or an assistive technology) is placeholders. The characters themselves are kept
// beside it, in memory that is wiped. What adds text (typing, pasting, an input method's
// commit, a drop) is taken here before the line edit sees it; what the line edit removes is
// followed from where its cursor ends, which is where every removal it makes begins.

#include <QClipboard>
#include <QLineEdit>
#include <vector>

#include "core/base/secret_bytes.h"

namespace cloakwing {

class PasswordEntry final : public QLineEdit {
    Q_OBJECT
  public:
    explicit PasswordEntry(QWidget* parent = nullptr);

    // The password as typed, in UTF-8.
    SecretBytes password() const;
    bool holds_same_password_as(const PasswordEntry& other) const;

    // What stands in the line edit for each character. It is never drawn (the line edit draws
    // the style's password character instead) but the line edit measures it to place its
    // line: a character outside the font, as a bullet is in Windows' Tahoma, takes a fallback
    // font's height and pushed the text and the cursor out of the field. Every font has this.
    static constexpr char16_t kPlaceholder = u'*';

  protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    using Characters = std::vector<char32_t, CleansingAllocator<char32_t>>;

    // Puts `text` in place of the selection, or at the cursor: what typing and pasting do.
    // Returns how many characters went in.
    int replace_selection(const QString& text);
    void paste_from(QClipboard::Mode mode);
    // Replaces characters [from, to) by `added`; the line edit's placeholders are the caller's
    // to bring in step.
    void splice(int from, int to, const Characters& added);
    // Follows a change the line edit made by itself.
    void follow_change(const QString& shown);
    // Empties both the characters and the line edit, wiping the characters.
    void forget();
    // An entry whose characters and placeholders no longer pair up would hand over another
    // password than the one typed: it is emptied instead, for the user to type again.
    void check_in_step();

    Characters characters_;
    // The line edit's text is being set from here, not by the user.
    bool placing_ = false;
    // Events for the widget being handled: a removal then comes from the user's keys.
    int handling_events_ = 0;
    // The input method's current composition, which the line edit keeps to itself; a change
    // of it replaces the selection as a commit does.
    QString preedit_;
};

}  // namespace cloakwing
