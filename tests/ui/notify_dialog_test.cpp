// The notifications dialog: targets shown masked, rules checked before OK,
// a test message through a stand-in apprise, and what OK keeps where.
#include <sys/stat.h>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <sstream>

#include "history/alerts.h"
#include "history/store.h"
#include "settings/settings.h"
#include "ui/fakes.h"
#include "ui/notify/notify_dialog.h"

using kelvane::notify::WatchChoices;
using kelvane::ui::NotifyDialog;

namespace {

std::string fileText(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

class NotifyDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void targetsAreShownMaskedAndRulesCheckedBeforeOk() {
    WatchChoices start;
    start.targets = {"json://127.0.0.1:9/hook?token=SECRET1"};
    start.rules = {"changed"};
    NotifyDialog dialog(start, "w");
    dialog.show();
    auto* box = dialog.findChild<QLineEdit*>("txtTarget");
    box->setText("ntfy://me:SECRET2@ntfy.sh/topic");
    QTest::keyClick(box, Qt::Key_Return);  // adds it, and does not close the dialog
    QVERIFY(dialog.isVisible());
    auto* list = dialog.findChild<QListWidget*>("lstTargets");
    QCOMPARE(list->count(), 2);
    for (int i = 0; i < list->count(); ++i) QVERIFY(!list->item(i)->text().contains("SECRET"));
    QCOMPARE(dialog.choices().targets.back(), std::string("ntfy://me:SECRET2@ntfy.sh/topic"));

    auto* rules = dialog.findChild<QPlainTextEdit*>("txtRules");
    rules->setPlainText("changed\n\n  \"みかん\" below ￥３００  \n\"x\" sideways 3\n");
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));  // stays open
    QVERIFY(dialog.findChild<QLabel*>("lblRuleError")->text().contains("sideways"));
    rules->setPlainText("changed\n\n  \"みかん\" below ￥３００  \n");
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.choices().rules,
             (std::vector<std::string>{"changed", "\"みかん\" below ￥３００"}));
  }

  // Each target is a delivery of its own; the answer names it masked.
  void aTestMessageShowsEachTargetsAnswer() {
    QTemporaryDir dir;
    const QString program = dir.filePath("apprise");
    std::ofstream(program.toStdString())
        << "#!/bin/sh\ncat >/dev/null\ncase \"$APPRISE_URLS\" in *bad*) echo \"refused "
           "$APPRISE_URLS\" >&2; exit 1;; esac\nexit 0\n";
    ::chmod(program.toLocal8Bit().constData(), 0700);
    WatchChoices start;
    start.targets = {"json://127.0.0.1:9/ok?token=SECRET1", "json://127.0.0.1:9/bad?token=SECRET2"};
    NotifyDialog dialog(start, "w", nullptr, program.toStdString());
    const QString history = dir.filePath("h.sqlite");
    dialog.setDeliveryLog(history.toStdString(), dir.filePath("w.cnf").toStdString());
    auto* answer = dialog.findChild<QPlainTextEdit*>("txtAnswer");
    auto* test = dialog.findChild<QPushButton*>("cmdTest");
    test->click();
    QVERIFY(!test->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(answer->toPlainText().contains("終わりました"), 20000);
    const QString said = answer->toPlainText();
    QVERIFY(said.contains("送信しました"));
    QVERIFY(said.contains("失敗"));
    QVERIFY(!said.contains("SECRET"));
    QVERIFY(test->isEnabled());
    // Each answer is in the history's delivery log, masked.
    kelvane::history::HistoryStore store(history.toStdString());
    const auto log = kelvane::history::AlertBook(store).deliveries();
    QCOMPARE(log.size(), size_t{2});
    QCOMPARE(log[0].rule + " " + log[0].watch, std::string("test w"));
    QCOMPARE(log[0].outcome == "sent" ? log[1].outcome : log[0].outcome, std::string("failed"));
    QVERIFY(fileText(history).find("SECRET") == std::string::npos);
  }

  // OK keeps the targets in the secrets file (0600) and the rest as the
  // settings' keyed lines, in the file at once when there is one; the
  // file's other lines stay as they were.
  void okKeepsTargetsApartFromTheSettings() {
    QTemporaryDir dir;
    const QString cnf = dir.filePath("Kelvane.cnf");
    kelvane::settings::Settings stored;
    stored.keyed = {{u"fetch", u"auto"}, {u"notify_when", u"changed"}};
    QVERIFY(kelvane::settings::saveSettings(cnf.toStdString(), stored));
    std::vector<std::pair<kelvane::settings::Text, kelvane::settings::Text>> keyed = stored.keyed;
    kelvane::testing::FakeDialogs dialogs;
    QTimer::singleShot(0, [] {
      auto* dialog = qobject_cast<NotifyDialog*>(QApplication::activeModalWidget());
      QVERIFY(dialog);
      dialog->findChild<QLineEdit*>("txtTarget")->setText("ntfy://ntfy.sh/SECRET3");
      dialog->addTarget();
      dialog->findChild<QPlainTextEdit*>("txtRules")->setPlainText("shows \"在庫あり\"");
      dialog->accept();
    });
    kelvane::ui::editWatchNotifications(nullptr, cnf.toStdString(), "w", keyed, dialogs);
    QVERIFY(dialogs.messages.isEmpty());
    const QString secrets = dir.filePath("Kelvane.secrets");
    QVERIFY(fileText(secrets).find("ntfy://ntfy.sh/SECRET3") != std::string::npos);
    struct stat st {};
    QCOMPARE(::stat(secrets.toLocal8Bit().constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0600u);
    const std::string file = fileText(cnf);
    QVERIFY(file.find("fetch=auto\r\nnotify_when=shows \"") != std::string::npos);
    QVERIFY(file.find("changed") == std::string::npos);
    QVERIFY(file.find("SECRET") == std::string::npos);
    QCOMPARE(keyed.size(), size_t{2});
  }
};

QTEST_MAIN(NotifyDialogTest)
#include "notify_dialog_test.moc"
