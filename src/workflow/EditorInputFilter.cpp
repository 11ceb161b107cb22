/*
 * Filters what can be typed into the device editor's fields before the fields see it. Each Watch
 * method records a field under its rule and installs this object as its event filter; eventFilter
 * then sends the name field's events to NameEditWndProc and checks the others against IPKeyFilter
 * or PortKeyFilter. Returning true swallows an event, false lets the field handle it. Key presses
 * are judged through TypedChar, input-method commits through DropCommit.
 */
#include "workflow/EditorInputFilter.h"

#include "workflow/untRes.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>

#include <functional>
#include <optional>

namespace {

// The character a key types, as the edit field would receive it; nothing for keys that type
// none. Ctrl+letter types its control code (Ctrl+C 3, Ctrl+V 22, Ctrl+X 24) whatever text the
// platform attaches to it.
std::optional<char16_t> TypedChar(const QKeyEvent *event)
{
    const int key = event->key();
    if ((event->modifiers() & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
        return char16_t(key - Qt::Key_A + 1);
    // These keys edit or move the focus. Tab carries the text character 9, which the address and
    // port filters would refuse, so focus could not leave the field by it.
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Delete)
        return std::nullopt;
    const QString text = event->text();
    if (text.isEmpty() || text.at(0).unicode() == 0x7F)
        return std::nullopt;
    return text.at(0).unicode();
}

bool AnyAbove127(const QString &text)
{
    // Goes by UTF-16 units; both halves of a surrogate pair lie above 127, so characters beyond
    // the basic plane count too.
    for (QChar c : text)
        if (c.unicode() > 127)
            return true;
    return false;
}

// An input-method commit that the filter refuses: ends the composition without inserting.
bool DropCommit(QObject *target, const QInputMethodEvent *event, bool (*allowed)(char16_t))
{
    const QString commit = event->commitString();
    // One refused character drops the whole commit: "12a" for an address field inserts nothing,
    // not "12".
    for (QChar c : commit)
        if (!allowed(c.unicode())) {
            // The empty event passes through this same filter again. Its commit string has no
            // characters, so the loop finds nothing to refuse and the event reaches the field,
            // which clears its composition text.
            QInputMethodEvent empty;
            QCoreApplication::sendEvent(target, &empty);
            return true;
        }
    return false;
}

bool AsciiOnly(char16_t c)
{
    return c <= 127;
}

} // namespace

void TEditorInputFilter::WatchName(QLineEdit *edit)
{
    FNameEdit = edit;
    edit->installEventFilter(this);
}

void TEditorInputFilter::WatchAddress(QLineEdit *edit)
{
    FAddressEdits << edit;
    edit->installEventFilter(this);
}

void TEditorInputFilter::WatchPort(QLineEdit *edit)
{
    FPortEdits << edit;
    edit->installEventFilter(this);
}

bool TEditorInputFilter::IPKeyFilter(char16_t key)
{
    // Control codes insert nothing: select all (1), copy (3), backspace (8), paste (22), cut
    // (24), redo (25) and undo (26, also Ctrl+Shift+Z) reach the field's own shortcuts.
    return key == 1 || key == 3 || key == 8 || key == 22 || key == 24 || key == 25 || key == 26 ||
           key == u'.' || (key >= u'0' && key <= u'9');
}

bool TEditorInputFilter::PortKeyFilter(char16_t key)
{
    // Built on the address rule so that both accept the same control codes; only the dot differs.
    return key != u'.' && IPKeyFilter(key);
}

QMenu *TEditorInputFilter::CreateNameEditMenu()
{
    // Built here rather than from the standard menu, whose actions carry no names to filter by.
    auto *menu = new QMenu(FNameEdit);
    const bool editable = !FNameEdit->isReadOnly();
    const bool selected = FNameEdit->hasSelectedText();
    QLineEdit *edit = FNameEdit;
    auto add = [&](const QString &text, const char *name, bool enabled,
                   const std::function<void()> &run) {
        QAction *a = menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        a->setEnabled(enabled);
        // The field is the connection's context, so the action stops calling into it once it is
        // destroyed.
        connect(a, &QAction::triggered, edit, run);
    };
    add(untRes::sEditUndo, "edit-undo", editable && edit->isUndoAvailable(),
        [edit] { edit->undo(); });
    menu->addSeparator();
    add(untRes::sEditCopy, "edit-copy", selected, [edit] { edit->copy(); });
    // Without a selection del() would remove the character after the cursor, so the entry needs
    // one.
    add(untRes::sEditDelete, "edit-delete", editable && selected, [edit] { edit->del(); });
    menu->addSeparator();
    add(untRes::sEditSelectAll, "select-all", !edit->text().isEmpty(),
        [edit] { edit->selectAll(); });
    return menu;
}

bool TEditorInputFilter::NameEditWndProc(QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Matched as shortcuts rather than by character, which covers the platform's other
        // bindings, such as Shift+Insert for paste.
        if (key->matches(QKeySequence::Cut) || key->matches(QKeySequence::Paste))
            return true;
        const std::optional<char16_t> c = TypedChar(key);
        return c && AnyAbove127(key->text());
    }
    case QEvent::InputMethod:
        return DropCommit(FNameEdit, static_cast<QInputMethodEvent *>(event), AsciiOnly);
    case QEvent::ContextMenu: {
        QMenu *menu = CreateNameEditMenu();
        // popup() returns at once, so nothing here can delete the menu afterwards; it goes when it
        // closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    }
    case QEvent::MouseButtonRelease:
        // The middle button pastes the X11 selection.
        return static_cast<QMouseEvent *>(event)->button() == Qt::MiddleButton;
    default:
        return false;
    }
}

bool TEditorInputFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FNameEdit)
        return NameEditWndProc(event);
    const bool address = FAddressEdits.contains(watched);
    const bool port = FPortEdits.contains(watched);
    if (!address && !port)
        return QObject::eventFilter(watched, event);
    // A field in both lists follows the address rule. A dot thus passes in an address and is
    // swallowed in a port, while a letter is swallowed in both.
    bool (*allowed)(char16_t) = address ? IPKeyFilter : PortKeyFilter;
    if (event->type() == QEvent::KeyPress) {
        const std::optional<char16_t> c = TypedChar(static_cast<QKeyEvent *>(event));
        // A key that types nothing, such as an arrow, gives no character and passes.
        return c && !allowed(*c);
    }
    if (event->type() == QEvent::InputMethod)
        return DropCommit(watched, static_cast<QInputMethodEvent *>(event), allowed);
    return false;
}
