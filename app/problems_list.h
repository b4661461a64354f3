#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QFutureWatcher>
#include <QWidget>

#include "entities/definitions_file.h"
#include "entities/map_check.h"

class QLabel;
class QPushButton;
class QTimer;
class QTreeView;

namespace vantor::app {

class ProblemsModel;

// The "Problems" list beside the entity editor: every problem of the text being edited, found by
// the same check as the tool's, against the definitions file the user chose once (kept in the
// settings). The check runs off the user-interface thread; while one runs, only the newest text
// asked for waits, so a burst of edits costs one more check, not one each.
class ProblemsList final : public QWidget {
public:
    explicit ProblemsList(QWidget* parent);
    ~ProblemsList() override;

    // Checks this text (the edited entities), or the file at path as it is on disk (a file the
    // editor could not take).
    void checkText(std::string text);
    void checkFile(const std::string& path);
    // Calls feed after a short pause without another call: edits in quick succession are
    // checked once, and the step itself shows without waiting for the text to be taken.
    void checkSoon(std::function<void()> feed);
    // Nothing to check: the list is emptied.
    void clear();

    // Asks for a definitions file, remembers it and checks again; a cancel keeps the one there
    // was. chooseDefinitions("") forgets it.
    void chooseDefinitions();
    void useDefinitions(const std::string& path);
    const std::string& definitionsPath() const { return m_definitionsPath; }
    // The definitions read from that file; null without one.
    std::shared_ptr<const entities::LoadedDefinitions> definitions() const { return m_definitions; }
    // Called after other definitions were read.
    std::function<void()> onDefinitionsChanged;

    // Called when the user activates a problem: its entity (-1 for none) and line.
    std::function<void(std::int64_t entity, std::int64_t line)> onActivated;

    bool checking() const;
    // How many checks the list has shown so far.
    int checksShown() const { return m_shown; }
    ProblemsModel* model() const { return m_model; }
    QTreeView* view() const { return m_view; }
    QString summary() const;
    // A few rows: the tree and the editor above keep the height the window has.
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void activate(const QModelIndex& at);
    struct Job {
        std::shared_ptr<const std::string> text;  // shared: the jobs kept are not copies
        std::string path;                         // read from disk when set
    };
    void loadDefinitions();
    void ask(Job job);
    void start(Job job);
    void finished();
    void showDefinitions();

    ProblemsModel* m_model = nullptr;
    QTreeView* m_view = nullptr;
    QLabel* m_summary = nullptr;
    QLabel* m_definitionsLabel = nullptr;
    QPushButton* m_choose = nullptr;
    QFutureWatcher<entities::MapCheckResult> m_watcher;
    QTimer* m_pause = nullptr;
    std::function<void()> m_feed;
    int m_shown = 0;

    std::string m_definitionsPath;
    std::shared_ptr<const entities::LoadedDefinitions> m_definitions;  // null without a file
    bool m_running = false;
    bool m_dropRunning = false;    // the list was emptied while the check ran
    std::optional<Job> m_waiting;  // asked for while a check ran
    std::optional<Job> m_last;     // what the list shows, for a check again with new definitions
    QString m_readFailure;         // the checked file could not be read
};

}  // namespace vantor::app
