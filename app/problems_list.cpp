/*
 * Checks entity text or an entity file on the global thread pool and shows the problems in a tree
 * view under a one-line summary. A request becomes a Job in checkText or checkFile; ask either
 * starts it or parks it as the one waiting job, and the future watcher brings the result back to
 * finished, which fills the model or starts the waiting job instead. The worker lambda touches no
 * member of the widget, so the flags that steer this need no lock. Definitions are loaded in the
 * constructor and again by useDefinitions, and each check takes the set that is current when it
 * starts.
 */
#include "app/problems_list.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPromise>
#include <QPushButton>
#include <QThreadPool>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/problems_model.h"
#include "fileio/byte_source.h"
#include "platform/app_settings.h"
#include "platform/byte_text.h"
#include "platform/file_dialog.h"
#include "platform/window_constants.h"

namespace vantor::app {

using namespace vantor::platform;

namespace {

constexpr const char* kDefinitionsKey = "problems/definitions";
// Long enough to take a burst of steps (a held undo key) as one, short enough to seem at once.
constexpr int kPauseMs = 50;

}  // namespace

ProblemsList::ProblemsList(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("problems"));
    auto* heading = new QLabel(QStringLiteral("Problems"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("problemsSummary"));
    m_definitionsLabel = new QLabel(this);
    m_definitionsLabel->setObjectName(QStringLiteral("problemsDefinitions"));
    m_definitionsLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_choose = new QPushButton(QStringLiteral("Definitions..."), this);
    m_choose->setObjectName(QStringLiteral("chooseDefinitions"));
    // In a dialog a push button is auto-default unless told otherwise, and Enter pressed elsewhere
    // could then open the file chooser.
    m_choose->setAutoDefault(false);
    m_choose->setToolTip(QStringLiteral(
        "The game's entity definitions (.def, .fgd or .ent) to check classes, keys and "
        "flags against"));
    QObject::connect(m_choose, &QPushButton::clicked, this, [this] { chooseDefinitions(); });

    m_model = new ProblemsModel(this);
    m_view = new QTreeView(this);
    m_view->setObjectName(QStringLiteral("problemsList"));
    m_view->setModel(m_model);
    m_view->setRootIsDecorated(false);
    m_view->setUniformRowHeights(true);
    m_view->setAllColumnsShowFocus(true);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->header()->setStretchLastSection(true);
    m_view->header()->setSectionResizeMode(ProblemsModel::kLineColumn,
                                           QHeaderView::ResizeToContents);
    m_view->header()->setSectionResizeMode(ProblemsModel::kSeverityColumn,
                                           QHeaderView::ResizeToContents);
    m_view->setMinimumHeight(m_view->fontMetrics().height() * 3);
    QObject::connect(m_view, &QAbstractItemView::activated, this,
                     [this](const QModelIndex& at) { activate(at); });
    m_view->installEventFilter(this);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(heading);
    top->addWidget(m_summary);
    top->addStretch(1);
    top->addWidget(m_definitionsLabel, 0);
    top->addWidget(m_choose);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(top);
    column->addWidget(m_view, 1);

    // Connected once for all checks: start only gives the watcher another future. The signal
    // arrives through the event loop of the widget's thread, so finished may touch the widgets.
    QObject::connect(&m_watcher, &QFutureWatcher<entities::MapCheckResult>::finished, this,
                     [this] { finished(); });
    m_pause = new QTimer(this);
    m_pause->setSingleShot(true);
    m_pause->setInterval(kPauseMs);
    QObject::connect(m_pause, &QTimer::timeout, this, [this] {
        if (m_feed) {
            m_feed();
        }
    });
    // This has to come after the label is made, because loadDefinitions writes to it.
    // onDefinitionsChanged cannot be set yet, so the first load notifies nobody and an owner reads
    // definitions() for itself.
    m_definitionsPath = openSettings()->value(kDefinitionsKey).toString().toStdString();
    loadDefinitions();
}

// The check in hand owns all it reads; its result goes with the watcher.
ProblemsList::~ProblemsList() = default;

// A set text pointer is what makes start check the text rather than a path, so an empty string is
// still checked as text.
void ProblemsList::checkText(std::string text) {
    ask(Job{std::make_shared<const std::string>(std::move(text)), {}});
}

// The text stays null, so the worker reads the path when the job runs. A repeated check therefore
// sees the file as it is on disk by then.
void ProblemsList::checkFile(const std::string& path) {
    ask(Job{{}, path});
}

void ProblemsList::activate(const QModelIndex& at) {
    if (const entities::Problem* problem = m_model->problemAt(at); problem && onActivated) {
        onActivated(problem->entity, problem->line);
    }
}

bool ProblemsList::eventFilter(QObject* watched, QEvent* event) {
    // Enter goes to the problem chosen; the dialog would take it as its default button's and
    // close the viewer.
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Without a current row the key is not taken and goes on to the dialog as usual.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_view->currentIndex().isValid()) {
            activate(m_view->currentIndex());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The pause counts as checking because its feed is still to come. m_waiting needs no test of its
// own: it is filled only while m_running is true.
bool ProblemsList::checking() const {
    return m_running || m_pause->isActive();
}

void ProblemsList::checkSoon(std::function<void()> feed) {
    m_feed = std::move(feed);
    // Starting a timer that is already active restarts it, and only the newest feed is kept. Calls
    // at 0, 30 and 60 ms lead to a single feed at about 110 ms.
    m_pause->start();
}

void ProblemsList::clear() {
    // A feed still pending would fill the list again after it was emptied. Dropping m_last
    // likewise keeps new definitions from bringing back the old check.
    m_pause->stop();
    m_waiting.reset();
    m_last.reset();
    m_readFailure.clear();
    // A check still running is left to end; what it finds is not shown.
    m_dropRunning = m_running;
    m_model->setProblems({});
    m_summary->clear();
}

void ProblemsList::chooseDefinitions() {
    CFileDialog dialog(
        TRUE, "*.def", nullptr, OFN_HIDEREADONLY,
        "Entity Definitions (*.def;*.fgd;*.ent)|*.def;*.fgd;*.ent|All Files (*.*)|*.*|", window());
    if (!m_definitionsPath.empty()) {
        dialog.m_ofn.initialDirectory =
            QFileInfo(QString::fromStdString(m_definitionsPath)).absolutePath().toStdString();
    }
    if (dialog.DoModal() != IDOK) {
        return;
    }
    useDefinitions(dialog.GetPathName());
}

// The path is remembered before the file is read, so an unreadable file stays the chosen one and
// the label tells of it. An empty path removes the setting.
void ProblemsList::useDefinitions(const std::string& path) {
    m_definitionsPath = path;
    if (path.empty()) {
        openSettings()->remove(kDefinitionsKey);
    } else {
        openSettings()->setValue(kDefinitionsKey, QString::fromStdString(path));
    }
    loadDefinitions();
    // If a check with the former definitions is still running, this job waits and the older result
    // is never shown.
    if (m_last) {
        ask(*m_last);
    }
}

void ProblemsList::loadDefinitions() {
    // A running check holds its own pointer to the former definitions, so they live until it ends.
    // From here on m_definitions is null exactly when the path is empty, which showDefinitions
    // relies on.
    m_definitions.reset();
    if (!m_definitionsPath.empty()) {
        m_definitions = std::make_shared<const entities::LoadedDefinitions>(
            entities::loadDefinitionsFile(m_definitionsPath));
    }
    showDefinitions();
    if (onDefinitionsChanged) {
        onDefinitionsChanged();
    }
}

void ProblemsList::showDefinitions() {
    if (m_definitionsPath.empty()) {
        m_definitionsLabel->setText(QStringLiteral("No definitions"));
        m_definitionsLabel->setToolTip(QString());
        return;
    }
    const QString name = QFileInfo(QString::fromStdString(m_definitionsPath)).fileName();
    QString tip = QString::fromStdString(m_definitionsPath);
    if (m_definitions->readError.isSet()) {
        // The check goes on without them; the label says why.
        m_definitionsLabel->setText(QStringLiteral("%1 (not read)").arg(name));
        tip = toDisplay(m_definitions->readError.describe());
    } else if (!m_definitions->faults.empty()) {
        // The label gives only the number of faults; the first one is spelled out in the tip,
        // below the full path.
        const entities::DefinitionsFault& first = m_definitions->faults.front();
        m_definitionsLabel->setText(
            QStringLiteral("%1 (%2 lines not read)").arg(name).arg(m_definitions->faults.size()));
        tip += QStringLiteral("\n") +
               toDisplay(first.file + ":" + std::to_string(first.line) + ": " + first.message);
    } else {
        m_definitionsLabel->setText(name);
    }
    m_definitionsLabel->setToolTip(tip);
}

void ProblemsList::ask(Job job) {
    // Kept even when the job has to wait, so a change of definitions repeats the newest request.
    // If B and then C are asked for while A runs, C replaces B and only A and C are checked.
    m_last = job;
    if (m_running) {
        m_waiting = std::move(job);
        return;
    }
    start(std::move(job));
}

void ProblemsList::start(Job job) {
    m_running = true;
    // QPromise can be moved but not copied; the shared pointer keeps the lambda copyable.
    auto promise = std::make_shared<QPromise<entities::MapCheckResult>>();
    QFuture<entities::MapCheckResult> future = promise->future();
    promise->start();
    // A local copy, so that the lambda need not capture this: the widget may be destroyed while
    // the check runs.
    std::shared_ptr<const entities::LoadedDefinitions> definitions = m_definitions;
    QThreadPool::globalInstance()->start([promise, definitions, job = std::move(job)] {
        // An unreadable file counts as no definitions, while one with some faulty lines is still
        // used. The pointer stays valid because the lambda holds the definitions it points into.
        const entities::EntityDefinitions* known =
            definitions && !definitions->readError.isSet() ? &definitions->definitions : nullptr;
        const entities::ProblemPolicy policy;
        entities::MapCheckResult result;
        if (!job.text) {
            result = entities::checkEntityFile(job.path, known, policy);
        } else {
            fileio::MemorySource source(*job.text);
            result = entities::checkEntityText(source, known, policy);
        }
        // The result has to be in place before finish, since finished takes a future without
        // results as nothing to show.
        promise->addResult(std::move(result));
        promise->finish();
    });
    // The check may already be over at this point; the watcher still signals finished for a future
    // that has ended.
    m_watcher.setFuture(future);
}

void ProblemsList::finished() {
    m_running = false;
    // The flag concerns only the check that just ended. It is reset before a waiting job starts,
    // so a text asked for after clear is shown normally.
    const bool drop = m_dropRunning;
    m_dropRunning = false;
    if (m_waiting) {
        // What the list would show is already out of date.
        Job next = std::move(*m_waiting);
        m_waiting.reset();
        start(std::move(next));
        return;
    }
    QFuture<entities::MapCheckResult> future = m_watcher.future();
    if (drop || future.resultCount() == 0) {
        return;
    }
    entities::MapCheckResult result = future.takeResult();
    m_readFailure = result.readable() ? QString() : toDisplay(result.readError.describe());
    // The model is filled first because summary counts the problems in it. m_shown then rises only
    // for results that reached the list, not for dropped or outdated ones.
    m_model->setProblems(std::move(result.problems));
    m_summary->setText(summary());
    ++m_shown;
}

// Only the height is replaced: room for five lines of text, the header and the frame, plus the
// button row. The width stays what the layout asks for.
QSize ProblemsList::sizeHint() const {
    constexpr int kRows = 5;
    const QSize whole = QWidget::sizeHint();
    const int rows = m_view->fontMetrics().height() * kRows +
                     m_view->header()->sizeHint().height() + 2 * m_view->frameWidth();
    return {whole.width(), m_choose->sizeHint().height() + rows + 4};
}

QString ProblemsList::summary() const {
    if (!m_readFailure.isEmpty()) {
        return m_readFailure;
    }
    // Severity values serve as indexes here: 0 is a note, 1 a warning, 2 an error. Another
    // severity would need a larger array and a phrase of its own. Counts of {1, 0, 2} read "2
    // errors, 0 warnings, 1 note".
    int counts[3] = {0, 0, 0};
    for (const entities::Problem& problem : m_model->problems()) {
        ++counts[static_cast<int>(problem.severity)];
    }
    const auto phrase = [](int count, const char* one) {
        return QStringLiteral("%1 %2%3")
            .arg(count)
            .arg(QLatin1String(one))
            .arg(count == 1 ? QString() : QStringLiteral("s"));
    };
    return phrase(counts[2], "error") + QStringLiteral(", ") + phrase(counts[1], "warning") +
           QStringLiteral(", ") + phrase(counts[0], "note");
}

}  // namespace vantor::app
