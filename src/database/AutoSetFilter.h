#pragma once

#include <QList>
#include <QSortFilterProxyModel>
#include <QString>
#include <QStringList>

// The batch data grid narrowed to the rows whose name, MAC, device ID or IP address holds the
// text typed (case folded; ":" matches the "-" of a MAC). The rows keep the table's order. The
// texts are kept folded per row, so that a keystroke over many rows is one pass of plain
// searches; edits of a row update its texts without showing or hiding rows under the editor.
class TAutoSetFilter : public QSortFilterProxyModel
{
public:
    explicit TAutoSetFilter(QObject *parent = nullptr);

    void setSourceModel(QAbstractItemModel *source) override;
    // Source columns searched, and the IsSet column counted by EnabledCount.
    void SetColumns(const QList<int> &searched, int isSetColumn);

    void SetText(const QString &text);
    QString Text() const { return FText; }
    // Of the rows shown, those enabled.
    int EnabledCount() const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    // Reads the rows from from on (0: all of them).
    void Rebuild(int from) const;
    void ReadRow(int row) const;
    void SourceChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);

    QList<int> FColumns;
    int FIsSetColumn = -1;
    QString FText;
    QString FNeedle; // FText folded
    mutable QStringList FTexts;
    mutable QList<bool> FEnabled;
    mutable bool FStale = true;
};
