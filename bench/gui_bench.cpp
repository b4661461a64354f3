// Times the window program under Qt's offscreen platform (or the display in force):
//   (a) from program start to the main window's first paint, target 300 ms;
//   (b) from the click on Extract Entities to the viewer's first paint of a map whose entity
//       lump holds 100 000 entities, target 1 s;
//   (c) in that viewer, from each keystroke in the filter field to the tree's next paint, the
//       slowest of a few (typing a targetname, then Escape to show everything), target 100 ms;
//   (d) in that viewer, an edit of a value, its undo and its redo, each to the tree's next
//       paint, target 20 ms;
//   (e) Save of the edited entities against cp of the file plus sync of the copy, target 1.5x;
//   (f) an edit until the Problems list shows its text's problems: the longest single step of
//       the window meanwhile, target 100 ms;
//   (g) one value typed for the entities of a classname chosen together, to the tree's next
//       paint, target 50 ms;
//   (h) a paste of 1 000 entities as text, to the tree's next paint, target 50 ms;
//   (i) from the click on Extract Entities to the editor's having read the file, target 1.5x (b).
// One run each; it prints the figures and exits 0 either way: it is a report, not a test.
// Usage: gui_bench [FOLDER]  (FOLDER receives the map; default: a fresh folder in /tmp)

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include "app/bsp_editor_dlg.h"
#include "app/entity_editor_panel.h"
#include "app/entity_index.h"
#include "app/entity_pairs_model.h"
#include "app/entity_view_dlg.h"
#include "app/problems_list.h"
#include "app/problems_model.h"
#include "bench/entity_text_generator.h"
#include "bench/version59_map_writer.h"
#include "entities/entity_edits.h"
#include "entities/entity_tree.h"
#include "entities/entity_tree_fill.h"
#include "platform/scripted_desktop.h"
#include "res/resource.h"

namespace {

using namespace vantor;

double nowMs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Ends a local event loop at the first paint of a widget.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QEventLoop& loop) : m_loop(loop) {}
    double at = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && at == 0) {
            at = nowMs();
            QTimer::singleShot(0, &m_loop, &QEventLoop::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QEventLoop& m_loop;
};

// Shows the window and waits for the first paint of watched (the window when null).
double showUntilPainted(QDialog& window, QWidget* watched) {
    QEventLoop loop;
    FirstPaint paint(loop);
    (watched != nullptr ? watched : &window)->installEventFilter(&paint);
    window.show();
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    return paint.at;
}

void useOffscreenUnlessChosen() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
}

// The child of (a): started by exec at startedMs, it runs the main window as the program does.
int startupChild(double startedMs) {
    useOffscreenUnlessChosen();
    int argc = 1;
    char name[] = "vantor-bsp-editor";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    // The windows remember their places and exports: never in the user's settings.
    const QTemporaryDir settings;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    platform::ScriptedDesktop desktop;
    const platform::DesktopScope scope(desktop);
    double paintedMs = 0;
    desktop.answerModal([&](QDialog& window) {
        paintedMs = showUntilPainted(window, nullptr);
        return platform::IDOK;
    });
    app::CBspEditorDlg dialog;
    dialog.DoModal();
    std::printf("%.1f\n", paintedMs - startedMs);
    return 0;
}

double measureStartup(const char* self) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        return -1;
    }
    const std::string started = std::to_string(nowMs());
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::close(pipeEnds[0]);
        ::execl(self, self, "--startup-child", started.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    char buffer[64] = {};
    const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer - 1);
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return got > 0 ? std::atof(buffer) : -1;
}

struct Keystroke {
    Qt::Key key;
    const char* text;
    double toPaintMs = -1;
    int classnames = 0;  // shown after it
};

struct ViewerFigures {
    double clickToPaintMs = -1;
    double editMs = -1;
    double undoMs = -1;
    double redoMs = -1;
    double manyMs = -1;  // one value typed for several entities chosen together
    int many = 0;
    double pasteMs = -1;  // 1 000 entities pasted as text
    double pasteUndoMs = -1;
    double pasteRedoMs = -1;
    double saveMs = -1;
    double copyMs = -1;          // cp of the file and sync of the copy
    double openedMs = 0;         // when Extract was clicked
    double editableMs = -1;      // from the click to the editor's having read the file
    double readyMs = -1;         // the same, as the editor tells it
    double textMs = -1;          // the text a save writes, made on its own
    double fillMs = -1;          // the tree built from the exported file, on its own
    double indexMs = -1;         // the viewer's look-up over that tree, which the filter searches
    double problemsMs = -1;      // from an edit to the Problems list showing its text's problems
    double problemsStepMs = -1;  // the longest the window was busy meanwhile
    int problems = 0;
    int classnames = 0;
    std::size_t items = 0;
    // A targetname typed letter by letter (the first letter is in almost every entity), then
    // Escape, which brings every entity back.
    std::vector<Keystroke> keystrokes{{Qt::Key_T, "t"},
                                      {Qt::Key_1, "1"},
                                      {Qt::Key_2, "2"},
                                      {Qt::Key_3, "3"},
                                      {Qt::Key_Escape, ""}};
    double slowestKeystrokeMs() const {
        double slowest = -1;
        for (const Keystroke& stroke : keystrokes) {
            if (stroke.toPaintMs < 0) {
                return -1;
            }
            slowest = std::max(slowest, stroke.toPaintMs);
        }
        return slowest;
    }
};

// Runs action and waits for the next paint of the tree's viewport; the time between.
template <typename Action>
double timeToPaint(QTreeView& tree, Action&& action) {
    QEventLoop loop;
    FirstPaint paint(loop);
    tree.viewport()->installEventFilter(&paint);
    const double startMs = nowMs();
    action();
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    tree.viewport()->removeEventFilter(&paint);
    return paint.at > 0 ? paint.at - startMs : -1;
}

// Presses one key in field and waits for the next paint of the tree's viewport.
void timeKeystroke(QLineEdit& field, QTreeView& tree, Keystroke& stroke) {
    QEventLoop loop;
    FirstPaint paint(loop);
    tree.viewport()->installEventFilter(&paint);
    const QString text = QString::fromLatin1(stroke.text);
    const double pressedMs = nowMs();
    QKeyEvent press(QEvent::KeyPress, stroke.key, Qt::NoModifier, text);
    QApplication::sendEvent(&field, &press);
    QKeyEvent release(QEvent::KeyRelease, stroke.key, Qt::NoModifier, text);
    QApplication::sendEvent(&field, &release);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    tree.viewport()->removeEventFilter(&paint);
    stroke.toPaintMs = paint.at > 0 ? paint.at - pressedMs : -1;
    stroke.classnames = tree.model()->rowCount({});
}

// The Problems list follows an edit: the time until it shows the edited text's problems, and the
// longest single step of the window's event loop meanwhile (the edit's own step among them).
void measureProblems(app::ProblemsList& list, const std::function<void()>& edit,
                     ViewerFigures& figures) {
    while (list.checking()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const int shown = list.checksShown();
    const double startMs = nowMs();
    edit();
    figures.problemsStepMs = nowMs() - startMs;
    while (list.checksShown() == shown && nowMs() - startMs < 10000) {
        const double stepMs = nowMs();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        figures.problemsStepMs = std::max(figures.problemsStepMs, nowMs() - stepMs);
    }
    figures.problemsMs = list.checksShown() == shown ? -1 : nowMs() - startMs;
    figures.problems = list.model()->rowCount({});
}

ViewerFigures measureViewer(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    const std::string map = (folder / "viewer-bench.bsp").string();
    bench::EntityTextShape shape;
    shape.entityCount = 100000;
    std::string lump = bench::makeEntityText(shape);
    lump += '\0';
    bench::MapShape mapShape;
    mapShape.totalBytes = static_cast<std::int64_t>(lump.size()) + 8 * 1024 * 1024;
    if (const auto error = bench::writeVersion59Map(map, lump, mapShape)) {
        std::fprintf(stderr, "gui_bench: %s\n", error->describe().c_str());
        return {};
    }
    std::filesystem::current_path(folder);

    platform::ScriptedDesktop desktop;
    const platform::DesktopScope scope(desktop);
    app::CBspEditorDlg dialog;
    dialog.Create();
    desktop.answerFileDialog(map);
    dialog.OnBrowseBsp();

    ViewerFigures figures;
    auto* extract = qobject_cast<QPushButton*>(dialog.GetDlgItem(IDC_EXTRACT_ENTITIES));
    // The viewer opens beside the window: from the click to its tree's first paint.
    QTreeView* tree = nullptr;
    {
        QEventLoop loop;
        FirstPaint paint(loop);
        const double clickedMs = nowMs();
        figures.openedMs = clickedMs;
        extract->click();
        if (app::EntityEditorPanel* editor = app::g_entityViewDlg.Editor()) {
            QObject::connect(&editor->document(), &app::EntityDocument::ready, editor, [&figures] {
                if (figures.readyMs < 0) {
                    figures.readyMs = nowMs() - figures.openedMs;
                }
            });
        }
        QDialog* window = app::g_entityViewDlg.GetSafeHwnd();
        tree = window != nullptr
                   ? window->findChild<QTreeView*>(QStringLiteral("control%1").arg(IDC_ENTITY_TREE))
                   : nullptr;
        if (tree != nullptr) {
            tree->viewport()->installEventFilter(&paint);
            QTimer::singleShot(10000, &loop, &QEventLoop::quit);
            loop.exec();
            tree->viewport()->removeEventFilter(&paint);
            figures.clickToPaintMs = paint.at > 0 ? paint.at - clickedMs : -1;
        }
    }
    if (tree != nullptr) {
        QDialog* window = app::g_entityViewDlg.GetSafeHwnd();
        figures.classnames = tree->model()->rowCount({});
        figures.items = app::g_entityViewDlg.m_treeEntities.model()->tree().itemCount();
        auto* filter =
            window->findChild<QLineEdit*>(QStringLiteral("control%1").arg(IDC_ENTITY_FILTER));
        if (filter != nullptr) {
            for (Keystroke& stroke : figures.keystrokes) {
                timeKeystroke(*filter, *tree, stroke);
            }
        }
        app::EntityEditorPanel* editor = app::g_entityViewDlg.Editor();
        while (editor != nullptr && !editor->editing() && nowMs() - figures.openedMs < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        if (editor != nullptr && editor->editing()) {
            figures.editableMs = nowMs() - figures.openedMs;
            editor->selectEntity(50000);
            auto* pairs = static_cast<app::EntityPairsModel*>(editor->table()->model());
            QCoreApplication::processEvents();
            // A value other than the classname, the edit map makers make most.
            int row = 0;
            while (row + 1 < pairs->rowCount({}) &&
                   pairs->pairs()[static_cast<std::size_t>(row)].key == "classname") {
                ++row;
            }
            figures.editMs = timeToPaint(*tree, [&] {
                pairs->setData(pairs->index(row, app::EntityPairsModel::kValueColumn),
                               QStringLiteral("edited"), Qt::EditRole);
            });
            figures.undoMs = timeToPaint(*tree, [&] { dialog.UndoStack().undo(); });
            figures.redoMs = timeToPaint(*tree, [&] { dialog.UndoStack().redo(); });
            // The entities of the chosen one's classname shown in the tree, chosen together.
            {
                const QModelIndex entity = tree->currentIndex();
                const QModelIndex classname = entity.parent().isValid() ? entity.parent() : entity;
                QItemSelection chosen;
                const int rows = std::min(tree->model()->rowCount(classname), 200);
                for (int r = 0; r < rows; ++r) {
                    const QModelIndex each = tree->model()->index(r, 0, classname);
                    chosen.select(each, each);
                }
                tree->selectionModel()->select(
                    chosen, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                QCoreApplication::processEvents();
                figures.many = rows;
                int shared = 0;
                while (shared + 1 < pairs->rowCount({}) &&
                       pairs->pairs()[static_cast<std::size_t>(shared)].key == "classname") {
                    ++shared;
                }
                if (pairs->shared() && shared < pairs->rowCount({})) {
                    figures.manyMs = timeToPaint(*tree, [&] {
                        pairs->setData(pairs->index(shared, app::EntityPairsModel::kValueColumn),
                                       QStringLiteral("all the same"), Qt::EditRole);
                    });
                }
                editor->selectEntity(50000);
            }
            {
                std::string copied;
                for (int i = 0; i < 1000; ++i) {
                    copied += "{\n\"classname\" \"info_null\"\n\"targetname\" \"pasted" +
                              std::to_string(i) + "\"\n}\n";
                }
                QGuiApplication::clipboard()->setText(QString::fromStdString(copied));
                figures.pasteMs = timeToPaint(*tree, [&] { editor->pasteEntities(); });
                figures.pasteUndoMs = timeToPaint(*tree, [&] { dialog.UndoStack().undo(); });
                figures.pasteRedoMs = timeToPaint(*tree, [&] { dialog.UndoStack().redo(); });
            }
            if (app::ProblemsList* list = app::g_entityViewDlg.Problems()) {
                measureProblems(
                    *list,
                    [&] {
                        pairs->setData(pairs->index(row, app::EntityPairsModel::kValueColumn),
                                       QStringLiteral("edited again"), Qt::EditRole);
                    },
                    figures);
            }
            {
                // The text a save writes, made on its own from the same file.
                entities::EntityText read;
                entities::EntityTextError error;
                if (entities::readEntityTextFile("entities.txt", read, error)) {
                    const entities::EntityEdits edits(std::move(read));
                    const double textStartMs = nowMs();
                    const std::string text = edits.text();
                    figures.textMs = nowMs() - textStartMs;
                }
            }
            const double saveStartMs = nowMs();
            editor->save();
            figures.saveMs = nowMs() - saveStartMs;
            const double copyStartMs = nowMs();
            if (std::system("cp entities.txt entities-copy.txt && sync entities-copy.txt") == 0) {
                figures.copyMs = nowMs() - copyStartMs;
            }
            std::filesystem::remove(folder / "entities-copy.txt");
        }
    }
    entities::EntityTree plainTree;
    const double fillStartMs = nowMs();
    entities::FillEntityTree("entities.txt", plainTree);
    figures.fillMs = nowMs() - fillStartMs;
    app::EntityIndex index;
    const double indexStartMs = nowMs();
    index.build(plainTree);
    figures.indexMs = nowMs() - indexStartMs;
    app::g_entityViewDlg.DestroyWindow();
    std::filesystem::remove(map);
    std::filesystem::remove(folder / "entities.txt");
    return figures;
}

const char* verdict(double ms, double target) {
    return ms >= 0 && ms <= target ? "PASS" : "MISS";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--startup-child") {
        return startupChild(std::atof(argv[2]));
    }
    const std::filesystem::path folder =
        argc > 1 ? std::filesystem::path(argv[1])
                 : std::filesystem::temp_directory_path() /
                       ("vantor-gui-bench-" + std::to_string(::getpid()));

    const double startupMs = measureStartup("/proc/self/exe");

    useOffscreenUnlessChosen();
    QApplication application(argc, argv);
    // The windows remember their places and exports: never in the user's settings.
    const QTemporaryDir settings;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    const ViewerFigures viewer = measureViewer(folder);
    std::error_code ignored;
    if (argc <= 1) {
        std::filesystem::remove_all(folder, ignored);
    }

    std::printf("%-52s %10s %8s %s\n", "measure", "ms", "target", "");
    std::printf("%-52s %10.1f %8d %s\n", "(a) program start to main window painted", startupMs, 300,
                verdict(startupMs, 300));
    std::printf("%-52s %10.1f %8d %s\n", "(b) Extract Entities click to viewer painted",
                viewer.clickToPaintMs, 1000, verdict(viewer.clickToPaintMs, 1000));
    std::printf(
        "    viewer: 100000 entities, %d classnames, %zu tree items; the tree alone %.1f ms, "
        "its look-up %.1f ms\n",
        viewer.classnames, viewer.items, viewer.fillMs, viewer.indexMs);
    const double readyRatio = viewer.clickToPaintMs > 0 && viewer.readyMs > 0
                                  ? viewer.readyMs / viewer.clickToPaintMs
                                  : -1;
    std::printf("%-52s %10.1f %8s %s\n", "(i) Extract Entities click to the editor ready",
                viewer.readyMs, "1.5x", readyRatio >= 0 && readyRatio <= 1.5 ? "PASS" : "MISS");
    std::printf("    %.2fx the viewer's paint; the editor seen ready %.1f ms after the click\n",
                readyRatio, viewer.editableMs);
    const double slowest = viewer.slowestKeystrokeMs();
    std::printf("%-52s %10.1f %8d %s\n", "(c) filter keystroke to tree painted, slowest", slowest,
                100, verdict(slowest, 100));
    std::string typed;
    for (const Keystroke& stroke : viewer.keystrokes) {
        typed = stroke.key == Qt::Key_Escape ? std::string() : typed + stroke.text;
        std::printf("    \"%s\"%s: %.1f ms, %d classnames shown\n", typed.c_str(),
                    stroke.key == Qt::Key_Escape ? " (Escape)" : "", stroke.toPaintMs,
                    stroke.classnames);
    }
    for (const auto& [label, ms] :
         {std::pair{"(d) an edit of a value to tree painted", viewer.editMs},
          std::pair{"    its undo to tree painted", viewer.undoMs},
          std::pair{"    its redo to tree painted", viewer.redoMs}}) {
        std::printf("%-52s %10.1f %8d %s\n", label, ms, 20, verdict(ms, 20));
    }
    std::printf("%-52s %10.1f %8d %s\n", "(g) one value for entities chosen together, painted",
                viewer.manyMs, 50, verdict(viewer.manyMs, 50));
    std::printf("    %d entities chosen\n", viewer.many);
    for (const auto& [label, ms] :
         {std::pair{"(h) a paste of 1 000 entities to tree painted", viewer.pasteMs},
          std::pair{"    its undo to tree painted", viewer.pasteUndoMs},
          std::pair{"    its redo to tree painted", viewer.pasteRedoMs}}) {
        std::printf("%-52s %10.1f %8d %s\n", label, ms, 50, verdict(ms, 50));
    }
    const double saveRatio = viewer.copyMs > 0 ? viewer.saveMs / viewer.copyMs : -1;
    std::printf("%-52s %10.1f %8s %s\n", "(e) Save of the edited entities", viewer.saveMs, "1.5x",
                saveRatio >= 0 && saveRatio <= 1.5 ? "PASS" : "MISS");
    std::printf(
        "    cp and sync of the file: %.1f ms; Save takes %.2fx, the text it writes %.1f ms\n",
        viewer.copyMs, saveRatio, viewer.textMs);
    std::printf("%-52s %10.1f %8d %s\n", "(f) an edit, the window's longest step until Problems",
                viewer.problemsStepMs, 100, verdict(viewer.problemsStepMs, 100));
    std::printf(
        "    the Problems list shows the edited text's %d problems %.1f ms after the edit\n",
        viewer.problems, viewer.problemsMs);
    return 0;
}
