#pragma once

#include <QObject>

class QEvent;
class QLineEdit;
class QMenu;

// The input rules of the device editor: the name (Edit5) takes ASCII only and no cut, paste or
// middle-button paste; the address fields (Edit7, Edit8, Edit9) digits and dots; the ports
// (Edit12, Edit13) digits. Control codes for select all, copy, paste, cut, undo, redo and
// backspace pass everywhere.
class TEditorInputFilter : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    void WatchName(QLineEdit *edit);
    void WatchAddress(QLineEdit *edit);
    void WatchPort(QLineEdit *edit);

    bool NameEditWndProc(QEvent *event);
    static bool IPKeyFilter(char16_t key);
    static bool PortKeyFilter(char16_t key);
    // Edit5's context menu: the standard one without cut and paste.
    QMenu *CreateNameEditMenu();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *FNameEdit = nullptr;
    QList<QObject *> FAddressEdits;
    QList<QObject *> FPortEdits;
};
