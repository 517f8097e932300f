// CloudFlare updates with real bash and curl against a stand-in of its API served over
// HTTPS from this process: what the API receives, the light, the alert, and that no
// secret ever shows in a process's command line.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "cloudflare_stand_in.h"
#include "https_fixture.h"
#include "platform/host_profile.h"
#include "test_env.h"
#include "update/agent_script.h"
#include "update/cloudflare_api.h"

namespace {

const QByteArray kPublicAddress = "203.0.113.7";
const QString kToken = QStringLiteral("Qb7-token_9xY2wKq1ZzLmN0pR4sT6uV8w");
const QString kEmail = QStringLiteral("admin@example.org");
const QString kGlobalKey = QStringLiteral("144c9defac04969c7bfad8efaa8ea194");
const QString kZoneId = QStringLiteral("023e105f4ecef8ad9ca31a8372d0c353");
const QString kRecordId = QStringLiteral("372e67954025e0ba6aaa6d586b9e0b61");

// The command lines of every process now running that hold `text` (arguments joined by
// spaces).
QStringList command_lines_holding(const QByteArray& text) {
  QStringList found;
  const QDir proc(QStringLiteral("/proc"));
  for (const QString& pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool numeric = false;
    pid.toInt(&numeric);
    if (!numeric) continue;
    QFile file(proc.filePath(pid + "/cmdline"));
    if (!file.open(QIODevice::ReadOnly)) continue;
    QByteArray line = file.readAll();
    line.replace('\0', ' ');
    if (line.contains(text)) found << pid + ": " + QString::fromUtf8(line);
  }
  return found;
}

}  // namespace

class CloudflareTest : public QObject {
  Q_OBJECT

 public:
  static void initMain() { test_env::isolate(); }

 private slots:
  void initTestCase();
  void init();

  void agent_script_patches_the_record_data();
  void agent_script_patches_the_record();

 private:
  QTemporaryDir work_;
  std::unique_ptr<LocalProvider> provider_;
  CloudflareStandIn api_;
};

void CloudflareTest::initTestCase() {
  QVERIFY(work_.isValid());
  provider_ = https_fixture::start(work_.path(), kPublicAddress + '\n',
                                   https_fixture::provider_hosts() << "api.cloudflare.com");
  QVERIFY(provider_);
  provider_->responder = [this](const LocalProvider::Request& request) {
    return api_.answer(request);
  };
}

void CloudflareTest::init() {
  provider_->requests.clear();
  api_ = CloudflareStandIn();
  api_.token = kToken;
  api_.email = kEmail;
  api_.global_key = kGlobalKey;
  api_.zones = {{"example.org", kZoneId}};
  api_.records = {{kZoneId, kRecordId, "home.example.org", "198.51.100.1", false}};
}

void CloudflareTest::agent_script_patches_the_record_data() {
  QTest::addColumn<QString>("email");
  QTest::addColumn<QString>("key");
  QTest::addColumn<QString>("secret");

  QTest::newRow("API token") << "" << kToken << kToken;
  QTest::newRow("global API key") << kEmail << kGlobalKey << kGlobalKey;
}

// The agent runs the script file without the app: it must fetch the address itself, send
// it in the PATCH and keep the key out of every command line while curl waits.
void CloudflareTest::agent_script_patches_the_record() {
  QFETCH(QString, email);
  QFETCH(QString, key);
  QFETCH(QString, secret);
  api_.hold_patch = true;

  const HostProfile profile = HostProfile::current();
  write_agent_script(profile, cloudflare::agent_line({email, key}, kZoneId, kRecordId));
  const QString script = profile.agent_script_path();
  QCOMPARE(test_env::mode_of(script), 0600);
  QCOMPARE(test_env::mode_of(QFileInfo(script).absolutePath()), 0700);

  QProcess agent;
  agent.start("/bin/bash", {script});
  QTRY_VERIFY_WITH_TIMEOUT(!api_.seen.isEmpty() && api_.seen.last().startsWith("PATCH"), 20000);
  QVERIFY2(!command_lines_holding("/dns_records/" + kRecordId.toLatin1()).isEmpty(),
           "curl is not running while its request is held");
  const QStringList leaks = command_lines_holding(secret.toUtf8());
  QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join('\n')));
  QVERIFY(api_.answer_held_patch(*provider_));
  QTRY_COMPARE_WITH_TIMEOUT(agent.state(), QProcess::NotRunning, 20000);

  QCOMPARE(api_.seen, QStringList{"PATCH /client/v4/zones/023e105f4ecef8ad9ca31a8372d0c353/"
                                  "dns_records/372e67954025e0ba6aaa6d586b9e0b61 "
                                  "{\"content\":\"203.0.113.7\"}"});
  QCOMPARE(provider_->requests.last().header("content-type"), QByteArray("application/json"));
  QCOMPARE(api_.records.first().content, QString("203.0.113.7"));
  const QByteArray reply = agent.readAllStandardOutput();
  QVERIFY2(reply.contains("\"success\":true"), reply.constData());
}

QTEST_GUILESS_MAIN(CloudflareTest)
#include "tst_cloudflare.moc"
