// Karvola in a real Wayland session: the compositor (sway on its headless backend) was started
// by the script that runs this program. The program Karvola runs as the user would start it,
// with a home, folders and settings store of its own; what the compositor shows is read from
// it (swaymsg) and from pictures of its output (grim), keys are typed into its seat (wtype) and
// the clipboard is read back (wl-paste).

#include "core/SettingsTable.h"
#include "core/VaultFile.h"
#include "platform/RegistrySettings.h"
#include "tests/support/TempHome.h"

#include <QApplication>
#include <QColor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPalette>
#include <QProcess>
#include <QRect>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kWaitMs = 30000;
// Narrower stretches of a colour than this are a picture's or a word's, not an item's.
constexpr int kItemWidth = 60;
// The style shades a highlight from top to bottom by up to this much in each primary.
constexpr int kShading = 16;
const QString kAppId = QStringLiteral("org.karvola.Karvola");

// One window as the compositor shows it.
struct View {
    QString title;
    QString appId;
    QString shell;
    qint64 pid = 0;
    bool focused = false;
    QJsonObject geometry;
    QRect content;  // where its contents are on the output, without the compositor's frame
};

QRect RectOf(const QJsonValue& value)
{
    const QJsonObject rect = value.toObject();
    return QRect(rect.value(QStringLiteral("x")).toInt(), rect.value(QStringLiteral("y")).toInt(),
                 rect.value(QStringLiteral("width")).toInt(), rect.value(QStringLiteral("height")).toInt());
}

void CollectViews(const QJsonObject& node, std::vector<View>& views)
{
    if (node.contains(QStringLiteral("pid"))) {
        // The window's rectangle is given within the container's.
        const QRect container = RectOf(node.value(QStringLiteral("rect")));
        const QRect window = RectOf(node.value(QStringLiteral("window_rect")));
        views.push_back({node.value(QStringLiteral("name")).toString(), node.value(QStringLiteral("app_id")).toString(),
                         node.value(QStringLiteral("shell")).toString(),
                         static_cast<qint64>(node.value(QStringLiteral("pid")).toDouble()),
                         node.value(QStringLiteral("focused")).toBool(),
                         node.value(QStringLiteral("geometry")).toObject(), window.translated(container.topLeft())});
    }
    for (const char* children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue& child : node.value(QLatin1String(children)).toArray())
            CollectViews(child.toObject(), views);
    }
}

// Runs a tool of the session to its end; its standard output, or nothing when it failed.
std::optional<QByteArray> RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(kWaitMs) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

std::vector<View> Views()
{
    std::vector<View> views;
    const auto tree =
        RunTool(QStringLiteral("swaymsg"), {QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("get_tree")});
    if (tree)
        CollectViews(QJsonDocument::fromJson(*tree).object(), views);
    return views;
}

std::optional<View> FindView(const std::function<bool(const View&)>& wanted)
{
    for (const View& view : Views()) {
        if (wanted(view))
            return view;
    }
    return std::nullopt;
}

std::optional<View> ViewTitled(const QString& title, qint64 pid)
{
    // The main window's title names the open vault: "Karvola - NAME.kvf".
    const auto matches = [&](const QString& shown) {
        return shown == title ||
               (title == QStringLiteral("Karvola") && shown.startsWith(QStringLiteral("Karvola - ")) &&
                shown.endsWith(QStringLiteral(".kvf")));
    };
    return FindView([&](const View& view) { return matches(view.title) && view.pid == pid; });
}

bool Focused(const QString& title, qint64 pid)
{
    const auto view = ViewTitled(title, pid);
    return view && view->focused;
}

// What the compositor shows of a view, as the user sees it; a null picture when none could be taken.
QImage Picture(const View& view)
{
    const QRect& area = view.content;
    const auto picture =
        RunTool(QStringLiteral("grim"),
                {QStringLiteral("-t"), QStringLiteral("ppm"), QStringLiteral("-g"),
                 QStringLiteral("%1,%2 %3x%4").arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height()),
                 QStringLiteral("-")});
    return picture ? QImage::fromData(*picture, "PPM") : QImage();
}

bool Shades(QRgb pixel, const QColor& colour)
{
    return std::abs(qRed(pixel) - colour.red()) <= kShading && std::abs(qGreen(pixel) - colour.green()) <= kShading &&
           std::abs(qBlue(pixel) - colour.blue()) <= kShading;
}

// The stretches of a picture in the highlight colour of the window that has the keyboard: what
// a tree paints over its selected item, and a menu over the item the keyboard is on. A row of
// the picture is in a stretch when it holds an unbroken run of that colour an item wide.
std::vector<QRect> ActiveHighlights(const QImage& picture)
{
    const QColor highlight = QApplication::palette().color(QPalette::Active, QPalette::Highlight);
    const QImage pixels = picture.convertToFormat(QImage::Format_RGB32);
    std::vector<QRect> stretches;
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        QRect longest;
        for (int x = 0, run = 0; x < pixels.width(); ++x) {
            run = Shades(line[x], highlight) ? run + 1 : 0;
            if (run > longest.width())
                longest = QRect(x - run + 1, y, run, 1);
        }
        if (longest.width() < kItemWidth)
            continue;
        if (!stretches.empty() && stretches.back().bottom() == y - 1)
            stretches.back() |= longest;
        else
            stretches.push_back(longest);
    }
    return stretches;
}

std::vector<QRect> ActiveHighlightsIn(const QString& title, qint64 pid)
{
    const auto view = ViewTitled(title, pid);
    return view ? ActiveHighlights(Picture(*view)) : std::vector<QRect>();
}

// Keys typed into the compositor's seat, as from a keyboard; they go to the focused window.
void Type(const QStringList& arguments)
{
    ASSERT_TRUE(RunTool(QStringLiteral("wtype"), arguments)) << arguments.join(QLatin1Char(' ')).toStdString();
}

class WaylandFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_home.IsValid()); }

    void TearDown() override
    {
        for (const auto& process : m_processes) {
            if (process->state() == QProcess::NotRunning)
                continue;
            process->terminate();
            if (!process->waitForFinished(10000)) {
                process->kill();
                process->waitForFinished(10000);
            }
        }
    }

    // Starts Karvola as a desktop starts it: no platform named, only the Wayland display.
    QProcess* StartKarvola(const QProcessEnvironment& extra = {})
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        for (const QString& name : extra.keys())
            environment.insert(name, extra.value(name));
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(qEnvironmentVariable("KARVOLA_APP"), {});
        EXPECT_TRUE(process->waitForStarted(kWaitMs)) << process->errorString().toStdString();
        m_processes.push_back(std::move(process));
        return m_processes.back().get();
    }

    std::string VaultPath() const { return (m_home.Home() + QStringLiteral("/test.kvf")).toStdString(); }

    // A vault Karvola offers at start, with the last entry shown selected again.
    void PrepareVault(const std::string& text, const std::string& header, const std::string& description)
    {
        ASSERT_TRUE(SaveDatabase(VaultPath(), m_password, text));
        WriteSettingString(Setting::LastDataPath, VaultPath());
        WriteSettingString(Setting::LastHeader, header);
        WriteSettingString(Setting::LastDescription, description);
    }

    // Opens the offered vault the way the user does: the password typed into the dialog that
    // asks for it. The compositor gives the window the keyboard as the dialog goes, while Karvola
    // is still reading the vault; Karvola makes the window the active one only a round trip to the
    // compositor after it has caught up, and keys that come before are handled with no window
    // active: a menu's key opens nothing. The vault is open, and the window takes such keys, when
    // it shows the entry selected last time in the colours of the active window.
    void OpenVaultByTyping(qint64 pid)
    {
        const QString dialog = QStringLiteral("Karvola - Select Database To Load");
        ASSERT_TRUE(QTest::qWaitFor([&] { return Focused(dialog, pid); }, kWaitMs))
            << "the open dialog never had the keys";
        Type({QString::fromStdString(m_password)});
        Type({QStringLiteral("-k"), QStringLiteral("Return")});
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return !ViewTitled(dialog, pid) && Focused(QStringLiteral("Karvola"), pid) &&
                       !ActiveHighlightsIn(QStringLiteral("Karvola"), pid).empty();
            },
            kWaitMs))
            << "the vault did not open";
    }

    testsupport::TempHome m_home;
    std::string m_password = "Tr0ub4dor-3";
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

using WaylandSession = WaylandFixture;

TEST_F(WaylandSession, MainWindowAndVaultDialogMapAsNativeWaylandWindowsWithTheirTitles)
{
    const QProcess* karvola = StartKarvola();
    const qint64 pid = karvola->processId();
    const QString titles[] = {QStringLiteral("Karvola"), QStringLiteral("Karvola - Create New Database")};
    for (const QString& title : titles) {
        SCOPED_TRACE(title.toStdString());
        std::optional<View> view;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (view = ViewTitled(title, pid)).has_value(); }, kWaitMs));
        // Its own Wayland client (not one through X11), known by its desktop entry.
        EXPECT_EQ(view->shell, QStringLiteral("xdg_shell"));
        EXPECT_EQ(view->appId, kAppId);
    }
}

TEST_F(WaylandSession, SecondCopyEndsAndBringsTheFirstWindowForwardWithTheLaunchersToken)
{
    // A copy with its vault open: being activated asks nothing, so no new window takes the
    // keyboard on its own.
    PrepareVault("<Version>1.1</Version><Entry><Header>Web sites</Header></Entry>", "Web sites", "");
    QProcess* first = StartKarvola();
    const qint64 pid = first->processId();
    OpenVaultByTyping(pid);
    if (HasFatalFailure())
        return;

    // Another program's window takes the keyboard.
    QWidget other;
    other.setWindowTitle(QStringLiteral("Another program"));
    other.resize(300, 200);
    other.show();
    const qint64 self = QCoreApplication::applicationPid();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Focused(QStringLiteral("Another program"), self); }, kWaitMs));

    // The launcher's token; it stays valid while the tool runs.
    QProcess tokenTool;
    tokenTool.start(qEnvironmentVariable("KARVOLA_ACTIVATION_TOKEN_TOOL"), {kAppId});
    ASSERT_TRUE(QTest::qWaitFor([&] { return tokenTool.canReadLine(); }, kWaitMs)) << "no activation token";
    const QString token = QString::fromLatin1(tokenTool.readLine()).trimmed();
    ASSERT_FALSE(token.isEmpty());

    QProcessEnvironment launched;
    launched.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), token);
    QProcess* second = StartKarvola(launched);
    ASSERT_TRUE(second->waitForFinished(kWaitMs));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);

    EXPECT_TRUE(QTest::qWaitFor([&] { return Focused(QStringLiteral("Karvola"), pid); }, kWaitMs))
        << "the first copy's window did not come forward";
    tokenTool.closeWriteChannel();
    tokenTool.waitForFinished(kWaitMs);
}

// The first copy waits on its first-start dialog: a second copy brings that dialog forward, with
// the launcher's token or, started from a terminal without one, with a token it asks the
// compositor for itself. Where the compositor grants no focus, nothing worse happens: the second
// copy ends as usual and the first goes on waiting.
TEST_F(WaylandSession, SecondCopyBringsTheFirstStartDialogForwardWithOrWithoutALaunchersToken)
{
    const QString dialog = QStringLiteral("Karvola - Create New Database");
    QProcess* first = StartKarvola();
    const qint64 pid = first->processId();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ViewTitled(dialog, pid).has_value(); }, kWaitMs)) << "no dialog";

    QWidget other;
    other.setWindowTitle(QStringLiteral("Another program"));
    other.resize(300, 200);
    other.show();
    const qint64 self = QCoreApplication::applicationPid();
    const auto focusOther = [&] {
        other.activateWindow();
        RunTool(QStringLiteral("swaymsg"), {QStringLiteral("[title=\"^Another program$\"] focus")});
        return QTest::qWaitFor([&] { return Focused(QStringLiteral("Another program"), self); }, kWaitMs);
    };
    const auto startSecond = [&](const QProcessEnvironment& launched) {
        QProcess* second = StartKarvola(launched);
        EXPECT_TRUE(second->waitForFinished(kWaitMs));
        EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second->exitCode(), 0);
    };

    // From a launcher, with its token.
    ASSERT_TRUE(focusOther());
    QProcess tokenTool;
    tokenTool.start(qEnvironmentVariable("KARVOLA_ACTIVATION_TOKEN_TOOL"), {kAppId});
    ASSERT_TRUE(QTest::qWaitFor([&] { return tokenTool.canReadLine(); }, kWaitMs)) << "no activation token";
    QProcessEnvironment launched;
    launched.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QString::fromLatin1(tokenTool.readLine()).trimmed());
    startSecond(launched);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Focused(dialog, pid); }, kWaitMs)) << "the dialog did not come forward";
    tokenTool.closeWriteChannel();
    tokenTool.waitForFinished(kWaitMs);

    // From a terminal: no token of the launcher's.
    ASSERT_TRUE(focusOther());
    startSecond({});
    EXPECT_TRUE(QTest::qWaitFor([&] { return Focused(dialog, pid); }, kWaitMs))
        << "the dialog did not come forward with the second copy's own token";

    // A compositor that grants no focus for activation.
    ASSERT_TRUE(RunTool(QStringLiteral("swaymsg"), {QStringLiteral("focus_on_window_activation none")}));
    ASSERT_TRUE(focusOther());
    startSecond({});
    QTest::qWait(1000);
    EXPECT_TRUE(Focused(QStringLiteral("Another program"), self));
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_TRUE(ViewTitled(dialog, pid).has_value());
    RunTool(QStringLiteral("swaymsg"), {QStringLiteral("focus_on_window_activation smart")});
}

TEST_F(WaylandSession, PlacementTakesTheSizeAndNeverWritesTheUnknownCornerOverTheStoredOne)
{
    // A floating window keeps the size it asks for.
    ASSERT_TRUE(
        RunTool(QStringLiteral("swaymsg"), {QStringLiteral("for_window [app_id=\"%1\"] floating enable").arg(kAppId)}));
    WriteSettingDword(Setting::MinimizeOnStart, 2);
    WriteSettingDword(Setting::MainWndX1, 300);
    WriteSettingDword(Setting::MainWndY1, 200);
    WriteSettingDword(Setting::MainWndX2, 300 + 700);
    WriteSettingDword(Setting::MainWndY2, 200 + 500);
    QProcess* karvola = StartKarvola();
    const qint64 pid = karvola->processId();
    std::optional<View> view;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (view = ViewTitled(QStringLiteral("Karvola"), pid)).has_value(); }, kWaitMs));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            view = ViewTitled(QStringLiteral("Karvola"), pid);
            return view && view->geometry.value(QStringLiteral("width")).toInt() == 700 &&
                   view->geometry.value(QStringLiteral("height")).toInt() == 500;
        },
        kWaitMs))
        << "shown at " << QJsonDocument(view ? view->geometry : QJsonObject()).toJson().toStdString();

    // The size is written when the program ends (as the session ends it), beside the corner
    // stored before: the size stored meanwhile is replaced, the corner stays.
    WriteSettingDword(Setting::MainWndX2, 300 + 123);
    WriteSettingDword(Setting::MainWndY2, 200 + 45);
    karvola->terminate();
    ASSERT_TRUE(karvola->waitForFinished(kWaitMs));
    EXPECT_EQ(static_cast<int>(ReadSettingDword(Setting::MainWndX1)), 300);
    EXPECT_EQ(static_cast<int>(ReadSettingDword(Setting::MainWndY1)), 200);
    EXPECT_EQ(static_cast<int>(ReadSettingDword(Setting::MainWndX2)), 300 + 700);
    EXPECT_EQ(static_cast<int>(ReadSettingDword(Setting::MainWndY2)), 200 + 500);
}

TEST_F(WaylandSession, CopiedPasswordReadsBackFromTheSessionClipboard)
{
    PrepareVault(
        "<Version>1.1</Version><Entry><Header>Web sites</Header></Entry><Entry><Header>Web sites</Header>"
        "<Description>Bank</Description><UserID>me</UserID><Password>c0rrect-h0rse</Password>"
        "<URL>https://bank.example/</URL></Entry>",
        "Web sites", "Bank");
    const QProcess* karvola = StartKarvola();
    const qint64 pid = karvola->processId();
    OpenVaultByTyping(pid);
    if (HasFatalFailure())
        return;

    // Edit > "Copy &Password to Clipboard", from the keyboard. A menu opened from the keyboard
    // shows its first item under the keyboard: the item's key goes to the menu once it shows.
    const QString title = QStringLiteral("Karvola");
    const std::vector<QRect> selection = ActiveHighlightsIn(title, pid);
    Type({QStringLiteral("-M"), QStringLiteral("alt"), QStringLiteral("e"), QStringLiteral("-m"),
          QStringLiteral("alt")});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const std::vector<QRect> now = ActiveHighlightsIn(title, pid);
            return std::any_of(now.begin(), now.end(), [&](const QRect& stretch) {
                return std::find(selection.begin(), selection.end(), stretch) == selection.end();
            });
        },
        kWaitMs))
        << "the Edit menu did not open";
    Type({QStringLiteral("p")});
    QByteArray pasted;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            pasted = RunTool(QStringLiteral("wl-paste"), {QStringLiteral("--no-newline")}).value_or(QByteArray());
            return pasted == "c0rrect-h0rse";
        },
        kWaitMs))
        << "the clipboard holds \"" << pasted.toStdString() << '"';
}

// The session's StatusNotifier watcher and host in one, registered whenever the test says.
class StatusNotifierWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ IsStatusNotifierHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ ProtocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ RegisteredStatusNotifierItems)

public:
    bool IsStatusNotifierHostRegistered() const { return true; }
    int ProtocolVersion() const { return 0; }
    QStringList RegisteredStatusNotifierItems() const { return m_items; }
    // The bus names of the items' owners.
    QStringList Owners() const { return m_owners; }

public slots:
    void RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message)
    {
        m_items << service;
        m_owners << message.service();
        emit StatusNotifierItemRegistered(service);
    }
    void RegisterStatusNotifierHost(const QString&) {}

signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    QStringList m_items;
    QStringList m_owners;
};

// Calls out on the session bus while this program goes on answering it: Karvola asks the
// watcher (here) things while it is being asked.
QDBusMessage CallServingTheBus(const QDBusMessage& call)
{
    const QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(call, kWaitMs);
    if (!QTest::qWaitFor([&] { return pending.isFinished(); }, kWaitMs + 1000))
        return QDBusMessage();
    return pending.reply();
}

// One item of an exported menu (com.canonical.dbusmenu layout).
struct MenuNode {
    int id = 0;
    QVariantMap properties;
    std::vector<MenuNode> children;

    QString Label() const { return properties.value(QStringLiteral("label")).toString(); }
    const MenuNode* Find(const QString& label) const
    {
        for (const MenuNode& child : children) {
            if (child.Label() == label)
                return &child;
        }
        return nullptr;
    }
};

MenuNode ReadMenuNode(const QDBusArgument& argument)
{
    MenuNode node;
    argument.beginStructure();
    argument >> node.id >> node.properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        node.children.push_back(ReadMenuNode(qvariant_cast<QDBusArgument>(child.variant())));
    }
    argument.endArray();
    argument.endStructure();
    return node;
}

class MenuClient {
public:
    MenuClient(QString service, QString path) : m_service(std::move(service)), m_path(std::move(path)) {}

    std::optional<MenuNode> Layout() const
    {
        const QDBusMessage reply = Call(QStringLiteral("GetLayout"), {0, -1, QStringList()});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
            return std::nullopt;
        return ReadMenuNode(qvariant_cast<QDBusArgument>(reply.arguments().at(1)));
    }
    // What a host sends before it shows a submenu; the program fills the submenu then.
    bool AboutToShow(int id) const
    {
        return Call(QStringLiteral("AboutToShow"), {id}).type() == QDBusMessage::ReplyMessage;
    }

private:
    QDBusMessage Call(const QString& method, const QVariantList& arguments) const
    {
        QDBusMessage call =
            QDBusMessage::createMethodCall(m_service, m_path, QStringLiteral("com.canonical.dbusmenu"), method);
        call.setArguments(arguments);
        return CallServingTheBus(call);
    }

    QString m_service;
    QString m_path;
};

using WaylandTrayHost = WaylandFixture;

TEST_F(WaylandTrayHost, IconComesWhenAHostRegistersAfterStartAndItsMenuListsTheVaultsSites)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected()) << "no session bus";
    PrepareVault(
        "<Version>1.1</Version>"
        "<Entry><Header>Web sites</Header></Entry>"
        "<Entry><Header>Web sites</Header><Description>Bank</Description><Password>a</Password>"
        "<URL>https://bank.example/</URL></Entry>"
        "<Entry><Header>Web sites</Header><Description>Mail</Description><Password>b</Password>"
        "<URL>https://mail.example/</URL></Entry>"
        "<Entry><Header>Shops</Header></Entry>"
        "<Entry><Header>Shops</Header><Description>Books</Description><Password>c</Password>"
        "<URL>https://books.example/</URL></Entry>",
        "Web sites", "Bank");
    const QProcess* karvola = StartKarvola();
    OpenVaultByTyping(karvola->processId());
    if (HasFatalFailure())
        return;

    // The desktop's panel comes only now.
    StatusNotifierWatcher watcher;
    const QString watcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
    ASSERT_TRUE(bus.registerObject(
        QStringLiteral("/StatusNotifierWatcher"), &watcher,
        QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties | QDBusConnection::ExportAllSignals));
    ASSERT_TRUE(bus.registerService(watcherName));
    emit watcher.StatusNotifierHostRegistered();

    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher.Owners().isEmpty(); }, kWaitMs)) << "no icon registered";
    const QString owner = watcher.Owners().constFirst();
    const QDBusMessage menuProperty = CallServingTheBus(
        QDBusMessage::createMethodCall(owner, QStringLiteral("/StatusNotifierItem"),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"))
        << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Menu"));
    ASSERT_EQ(menuProperty.type(), QDBusMessage::ReplyMessage) << menuProperty.errorMessage().toStdString();
    const QString menuPath =
        qvariant_cast<QDBusObjectPath>(qvariant_cast<QDBusVariant>(menuProperty.arguments().at(0)).variant()).path();
    ASSERT_FALSE(menuPath.isEmpty()) << "the icon exports no menu";
    const MenuClient menu(owner, menuPath);

    // The host opens "Load web site:" and each category in it, as a user pointing at them.
    QStringList sites;
    const bool listed = QTest::qWaitFor(
        [&] {
            std::optional<MenuNode> root = menu.Layout();
            const MenuNode* webSites = root ? root->Find(QStringLiteral("Load web site:")) : nullptr;
            if (!webSites || !menu.AboutToShow(webSites->id))
                return false;
            root = menu.Layout();
            webSites = root ? root->Find(QStringLiteral("Load web site:")) : nullptr;
            if (!webSites)
                return false;
            sites.clear();
            for (const MenuNode& category : webSites->children) {
                menu.AboutToShow(category.id);
                const std::optional<MenuNode> opened = menu.Layout();
                const MenuNode* webSitesNow = opened ? opened->Find(QStringLiteral("Load web site:")) : nullptr;
                const MenuNode* filled = webSitesNow ? webSitesNow->Find(category.Label()) : nullptr;
                for (const MenuNode& site : filled ? filled->children : std::vector<MenuNode>())
                    sites << category.Label() + QLatin1Char('/') + site.Label();
            }
            return sites.size() == 3;
        },
        kWaitMs);
    EXPECT_TRUE(listed);
    // Categories in the order of the tree, entries in theirs.
    EXPECT_EQ(sites.join(QStringLiteral(", ")).toStdString(), "Shops/Books, Web sites/Bank, Web sites/Mail");
}

}  // namespace

int main(int argc, char** argv)
{
    // This program's own windows are Wayland windows too; Karvola, started from here, is given
    // no platform and chooses for itself.
    qputenv("QT_QPA_PLATFORM", "wayland");
    QApplication application(argc, argv);
    qunsetenv("QT_QPA_PLATFORM");
    InstallRegistrySettings();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "WaylandSessionTest.moc"
