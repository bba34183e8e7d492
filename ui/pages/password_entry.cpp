#include "ui/pages/password_entry.h"

#include <openssl/crypto.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <algorithm>

namespace cloakwing {
namespace {

QString placeholders(qsizetype count) { return QString(count, QChar(PasswordEntry::kPlaceholder)); }

// A surrogate pair is one character; a lone surrogate counts as one, as the rules count a
// malformed byte.
std::vector<char32_t, CleansingAllocator<char32_t>> characters_of(QStringView text) {
    std::vector<char32_t, CleansingAllocator<char32_t>> characters;
    characters.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar unit = text[at];
        if (unit.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
            characters.push_back(QChar::surrogateToUcs4(unit, text[at + 1]));
            ++at;
        } else {
            characters.push_back(unit.unicode());
        }
    }
    return characters;
}

// Whether the line edit would take the key's text in: what Qt's line edit accepts as typed
// input once no key binding took the key.
bool is_typed_text(const QKeyEvent* event) {
    const QString text = event->text();
    if (text.isEmpty()) return false;
    const QChar first = text.front();
    // Joiners and direction marks come with Ctrl+Shift on some keyboards.
    if (first.category() == QChar::Other_Format) return true;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (modifiers == Qt::ControlModifier ||
        modifiers == (Qt::ShiftModifier | Qt::ControlModifier)) {
        return false;
    }
    if (first.isPrint() || first.category() == QChar::Other_PrivateUse) return true;
    return first.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate();
}

// Ctrl+Shift+Insert pastes the selection where the system has one, as in Qt's line edit.
QClipboard::Mode paste_mode(const QKeyEvent* event) {
    const bool selection_key = event->key() == Qt::Key_Insert &&
                               event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier);
    return selection_key && QGuiApplication::clipboard()->supportsSelection()
               ? QClipboard::Selection
               : QClipboard::Clipboard;
}

}  // namespace

PasswordEntry::PasswordEntry(QWidget* parent) : QLineEdit(parent) {
    setEchoMode(QLineEdit::Password);
    connect(this, &QLineEdit::textChanged, this, &PasswordEntry::follow_change);
}

SecretBytes PasswordEntry::password() const {
    QString text =
        QString::fromUcs4(characters_.data(), static_cast<qsizetype>(characters_.size()));
    QByteArray utf8 = text.toUtf8();
    SecretBytes bytes(utf8.cbegin(), utf8.cend());
    OPENSSL_cleanse(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
    OPENSSL_cleanse(utf8.data(), static_cast<std::size_t>(utf8.size()));
    return bytes;
}

bool PasswordEntry::holds_same_password_as(const PasswordEntry& other) const {
    return characters_ == other.characters_;
}

bool PasswordEntry::event(QEvent* event) {
    const QScopedValueRollback depth(handling_events_, handling_events_ + 1);
    return QLineEdit::event(event);
}

void PasswordEntry::keyPressEvent(QKeyEvent* event) {
    if (!isReadOnly()) {
        if (event->matches(QKeySequence::Paste)) {
            paste_from(paste_mode(event));
            event->accept();
            return;
        }
        if (is_typed_text(event)) {
            replace_selection(event->text());
            event->accept();
            return;
        }
    }
    // Moving, selecting and removing: the line edit does those over its placeholders.
    QLineEdit::keyPressEvent(event);
}

void PasswordEntry::inputMethodEvent(QInputMethodEvent* event) {
    if (isReadOnly()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    // The same steps as the line edit takes with the event, on the characters: a commit, a
    // replacement or a changed composition first removes the selection; the replacement is
    // counted from the cursor; the commit goes in where the replacement began.
    const bool takes_input = !event->commitString().isEmpty() ||
                             event->preeditString() != preedit_ || event->replacementLength() > 0;
    int cursor = cursorPosition();
    if (takes_input && hasSelectedText()) {
        cursor = selectionStart();
        splice(selectionStart(), selectionEnd(), {});
    }
    cursor = std::max(0, cursor + event->replacementStart());
    const auto length = static_cast<int>(characters_.size());
    if (const int replaced = event->replacementLength();
        replaced > 0 && cursor + replaced <= length)
        splice(cursor, cursor + replaced, {});
    Characters added = characters_of(event->commitString());
    const auto room =
        static_cast<std::size_t>(std::max(0, maxLength() - static_cast<int>(characters_.size())));
    added.resize(std::min(added.size(), room));
    if (!added.empty() && cursor <= static_cast<int>(characters_.size()))
        splice(cursor, cursor, added);

    QInputMethodEvent shown(event->preeditString(), event->attributes());
    shown.setCommitString(placeholders(static_cast<qsizetype>(added.size())),
                          event->replacementStart(), event->replacementLength());
    {
        const QScopedValueRollback placing(placing_, true);
        QLineEdit::inputMethodEvent(&shown);
    }
    preedit_ = event->preeditString();
    event->setAccepted(shown.isAccepted());
    check_in_step();
}

void PasswordEntry::dropEvent(QDropEvent* event) {
    const QString text = event->mimeData()->text();
    if (text.isNull() || isReadOnly()) {
        QLineEdit::dropEvent(event);
        return;
    }
    // As the line edit does: the text goes where it was let go, and ends up selected.
    const int at = cursorPositionAt(event->position().toPoint());
    setCursorPosition(at);
    event->acceptProposedAction();
    setSelection(at, replace_selection(text));
}

void PasswordEntry::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton && !isReadOnly() &&
        QGuiApplication::clipboard()->supportsSelection()) {
        deselect();
        paste_from(QClipboard::Selection);
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void PasswordEntry::contextMenuEvent(QContextMenuEvent* event) {
    // The line edit's own menu would paste and delete in its text, behind the characters'
    // back. In a password field only these of its items ever do anything: Cut, Copy and Redo
    // are always off there.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const auto add = [menu](const QString& text, QKeySequence::StandardKey key, const char* name,
                            bool enabled, auto act) {
        const QString keys = QKeySequence(key).toString(QKeySequence::NativeText);
        QAction* action = menu->addAction(keys.isEmpty() ? text : text + u'\t' + keys);
        action->setObjectName(QString::fromLatin1(name));
        action->setEnabled(enabled);
        QObject::connect(action, &QAction::triggered, menu, act);
    };
    const bool editable = !isReadOnly();
    add(QStringLiteral("&Undo"), QKeySequence::Undo, "edit-undo", editable && isUndoAvailable(),
        [this] { undo(); });
    menu->addSeparator();
    add(QStringLiteral("&Paste"), QKeySequence::Paste, "edit-paste",
        editable && !QGuiApplication::clipboard()->text().isEmpty(),
        [this] { paste_from(QClipboard::Clipboard); });
    add(QStringLiteral("Delete"), QKeySequence::UnknownKey, "edit-delete",
        editable && hasSelectedText(), [this] { replace_selection(QString()); });
    menu->addSeparator();
    add(QStringLiteral("Select All"), QKeySequence::SelectAll, "select-all", !text().isEmpty(),
        [this] { selectAll(); });
    menu->popup(event->globalPos());
}

int PasswordEntry::replace_selection(const QString& text) {
    const int from = hasSelectedText() ? selectionStart() : cursorPosition();
    const int to = hasSelectedText() ? selectionEnd() : from;
    Characters added = characters_of(text);
    const auto kept = static_cast<int>(characters_.size()) - (to - from);
    added.resize(std::min(added.size(), static_cast<std::size_t>(std::max(0, maxLength() - kept))));
    splice(from, to, added);
    {
        const QScopedValueRollback placing(placing_, true);
        insert(placeholders(static_cast<qsizetype>(added.size())));
    }
    check_in_step();
    return static_cast<int>(added.size());
}

void PasswordEntry::paste_from(QClipboard::Mode mode) {
    const QString pasted = QGuiApplication::clipboard()->text(mode);
    if (!pasted.isEmpty() || hasSelectedText()) replace_selection(pasted);
}

void PasswordEntry::splice(int from, int to, const Characters& added) {
    // Built anew rather than erased in place, which would leave moved characters past the end;
    // the old buffer is wiped as it goes.
    Characters next;
    next.reserve(characters_.size() - static_cast<std::size_t>(to - from) + added.size());
    next.insert(next.end(), characters_.begin(), characters_.begin() + from);
    next.insert(next.end(), added.begin(), added.end());
    next.insert(next.end(), characters_.begin() + to, characters_.end());
    characters_.swap(next);
}

void PasswordEntry::follow_change(const QString& shown) {
    if (placing_) return;
    const auto before = static_cast<int>(characters_.size());
    const auto after = static_cast<int>(shown.size());
    if (after == 0) {
        Characters().swap(characters_);
        return;
    }
    // The placeholders kept at either end.
    int front = 0;
    while (front < after && front < before && shown[front] == kPlaceholder) ++front;
    int back = 0;
    while (back < after - front && back < before - front && shown[after - 1 - back] == kPlaceholder)
        ++back;
    if (front + back == after) {
        // Only removed: each removal the user's keys make in the line edit leaves its cursor
        // where the removed characters began.
        const int removed = before - after;
        const int at = cursorPosition();
        if (handling_events_ > 0 && removed > 0 && at + removed <= before) {
            splice(at, at + removed, {});
        } else {
            forget();
        }
        return;
    }
    // Text set on the line edit from outside, as an assistive technology does: what stands
    // between the kept placeholders is new.
    const Characters added = characters_of(QStringView(shown).mid(front, after - front - back));
    splice(front, before - back, added);
    const QScopedValueRollback placing(placing_, true);
    setText(placeholders(static_cast<qsizetype>(characters_.size())));
    setCursorPosition(front + static_cast<int>(added.size()));
}

void PasswordEntry::forget() {
    Characters().swap(characters_);
    const QScopedValueRollback placing(placing_, true);
    clear();
}

void PasswordEntry::check_in_step() {
    if (characters_.size() != static_cast<std::size_t>(text().size())) forget();
}

}  // namespace cloakwing
