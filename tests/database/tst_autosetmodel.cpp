// The batch table's model without a window: which cells edit, how IsSet shows, and which port
// texts reach the row.

#include "database/AutoSetModel.h"
#include "database/untDM.h"

#include <QFile>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

// Each case works on one row, inserted into a model over a private copy of the database and not
// submitted. The cases call flags(), data() and setData() as a view would, then read the model's
// own state: State, EditRow, RefusedCell. Texts the model refuses arrive through the OnRefused
// callback and collect in FRefused, which a case has to empty before it checks the next cell.
class TestAutoSetModel : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        FDir = std::make_unique<QTemporaryDir>();
        QVERIFY(FDir->isValid());
        DatabaseSettings settings;
        settings.Path = FDir->filePath(QStringLiteral("data_NetSet.db"));
        QVERIFY(
            QFile::copy(QStringLiteral(NETSET_BUILD_DIR "/DATA/data_NetSet.db"), settings.Path));
        // The order matters: the model needs the open connection, and FindColumns() can look up
        // columns only after setTable() has named the table.
        FDM = std::make_unique<TDM>(settings);
        QVERIFY(FDM->CheckDatabase());
        FModel = std::make_unique<TAutoSetModel>(nullptr, FDM->Database());
        FModel->setEditStrategy(QSqlTableModel::OnManualSubmit);
        FModel->setTable(TDM::TableName(FDM->Database(), QStringLiteral("AutoSetNet")));
        FModel->FindColumns();
        QVERIFY(FModel->select());
        // The new row becomes row 0, the row every case addresses. Under OnManualSubmit it stays
        // in the model's cache, so nothing reaches the file.
        QVERIFY(FModel->insertRow(0));
        FModel->OnRefused = [this](const QModelIndex &, const QString &typed) {
            FRefused << typed;
        };
        FRefused.clear();
    }
    void cleanup()
    {
        // The reverse of init(): the model uses the connection held by TDM, and TDM has the file
        // open that goes with the directory.
        FModel.reset();
        FDM.reset();
        FDir.reset();
    }

    void readOnlyColumns_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("editable");
        QTest::newRow("DevName") << "DevName" << false;
        QTest::newRow("DevID") << "DevID" << false;
        QTest::newRow("MacAddr") << "MacAddr" << false;
        QTest::newRow("IPAddr") << "IPAddr" << true;
        QTest::newRow("Port") << "Port" << true;
    }
    void readOnlyColumns()
    {
        QFETCH(QString, field);
        QFETCH(bool, editable);
        const QModelIndex cell = FModel->index(0, FModel->fieldIndex(field));
        QCOMPARE(bool(FModel->flags(cell) & Qt::ItemIsEditable), editable);
    }

    void isSetShowsAsCheckState()
    {
        const QModelIndex cell = FModel->index(0, FModel->IsSetColumn);
        QVERIFY(FModel->setData(cell, true, Qt::EditRole));
        QCOMPARE(FModel->data(cell, Qt::CheckStateRole).toInt(), int(Qt::Checked));
        // An invalid display value keeps a view from writing text such as "true" beside the check
        // box.
        QVERIFY(!FModel->data(cell, Qt::DisplayRole).isValid());
        QVERIFY(FModel->setData(cell, false, Qt::EditRole));
        QCOMPARE(FModel->data(cell, Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    }

    void portTexts_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("port") << "502" << true << QVariant(502);
        QTest::newRow("spaces") << " 8080 " << true << QVariant(8080);
        QTest::newRow("highest") << "65535" << true << QVariant(65535);
        QTest::newRow("empty is null") << "" << true << QVariant();
        // 65536 is one past the highest port. The stored value of the refused rows is only a
        // filler, since portTexts() compares it for taken texts alone.
        QTest::newRow("too high") << "65536" << false << QVariant();
        QTest::newRow("negative") << "-1" << false << QVariant();
        QTest::newRow("text") << "80a" << false << QVariant();
    }
    void portTexts()
    {
        QFETCH(QString, typed);
        QFETCH(bool, taken);
        QFETCH(QVariant, stored);
        // Both port columns must follow the same rule. FRefused is emptied after each, so a
        // refusal of Port is not counted again for ServerPort.
        for (const char *field : {"Port", "ServerPort"}) {
            const QModelIndex cell = FModel->index(0, FModel->fieldIndex(QLatin1String(field)));
            QCOMPARE(FModel->setData(cell, typed, Qt::EditRole), taken);
            QCOMPARE(FRefused, taken ? QStringList() : QStringList{typed});
            FRefused.clear();
            if (taken) {
                const QVariant value = FModel->data(cell, Qt::EditRole);
                // Nullness is compared first because toInt() turns a null into 0, which would hide
                // the difference between an emptied port and port 0.
                QCOMPARE(value.isNull(), stored.isNull());
                if (!stored.isNull())
                    QCOMPARE(value.toInt(), stored.toInt());
            }
        }
    }

    // A value taken or refused opens an edit of its row; a refused cell holds it until corrected.
    void editState()
    {
        QCOMPARE(FModel->State, TAutoSetModel::TState::Browse);
        const QModelIndex port = FModel->index(0, FModel->fieldIndex(QStringLiteral("Port")));
        QVERIFY(!FModel->setData(port, QStringLiteral("99999"), Qt::EditRole));
        QCOMPARE(FModel->State, TAutoSetModel::TState::Edit);
        QCOMPARE(FModel->EditRow, 0);
        QCOMPARE(QModelIndex(FModel->RefusedCell), port);
        QVERIFY(FModel->Editing());
        QVERIFY(FModel->setData(port, QStringLiteral("502"), Qt::EditRole));
        QVERIFY(!FModel->RefusedCell.isValid());
        // Correcting the cell releases it but does not end the edit; the row stays open until
        // EndEdit().
        QCOMPARE(FModel->State, TAutoSetModel::TState::Edit);
        // revertAll() also drops the unsubmitted row, so the index held in port must not be used
        // after this.
        FModel->revertAll();
        FModel->EndEdit();
        QCOMPARE(FModel->State, TAutoSetModel::TState::Browse);
        QCOMPARE(FModel->EditRow, -1);
        QVERIFY(!FModel->Editing());
    }

private:
    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TDM> FDM;
    std::unique_ptr<TAutoSetModel> FModel;
    QStringList FRefused;
};

// The model needs no window, so a core application is enough and the test runs without a display.
QTEST_GUILESS_MAIN(TestAutoSetModel)
#include "tst_autosetmodel.moc"
