/*
 * Presents the problems of the last check as a flat, read-only table with one row per problem.
 * setProblems swaps the whole list inside a model reset, and data reaches a problem through
 * problemAt, which checks the index first. The pointers problemAt returns lead into the stored
 * vector, so they must not be kept past the next setProblems.
 */
#include "app/problems_model.h"

#include <QApplication>
#include <QStyle>

#include "platform/byte_text.h"

namespace vantor::app {

using entities::Severity;

// The reset makes attached views drop their selection and current row, since old indexes would
// name other problems in the new list.
void ProblemsModel::setProblems(std::vector<entities::Problem> problems) {
    beginResetModel();
    m_problems = std::move(problems);
    endResetModel();
}

const entities::Problem* ProblemsModel::problemAt(const QModelIndex& index) const {
    // An index of another model is refused as well, because its row number would otherwise pick an
    // unrelated problem here.
    if (!index.isValid() || index.model() != this || index.row() < 0 ||
        static_cast<std::size_t>(index.row()) >= m_problems.size()) {
        return nullptr;
    }
    return &m_problems[static_cast<std::size_t>(index.row())];
}

int ProblemsModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is itself a problem and has no children. Without this test a tree view would
    // find the whole list again beneath each row.
    return parent.isValid() ? 0 : static_cast<int>(m_problems.size());
}

int ProblemsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant ProblemsModel::data(const QModelIndex& index, int role) const {
    const entities::Problem* problem = problemAt(index);
    if (problem == nullptr) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
            case kLineColumn:
                return QString::number(problem->line);
            case kSeverityColumn:
                return QString::fromUtf8(
                    entities::severityName(problem->severity).data(),
                    static_cast<qsizetype>(entities::severityName(problem->severity).size()));
            case kTextColumn:
                // The text quotes the entity's bytes, which the screen shows without loss.
                return platform::toDisplay(problem->text);
            default:
                return {};
        }
    }
    if (role == Qt::DecorationRole && index.column() == kSeverityColumn) {
        // Any severity other than error or warning gets the information icon.
        const QStyle::StandardPixmap icon =
            problem->severity == Severity::Error     ? QStyle::SP_MessageBoxCritical
            : problem->severity == Severity::Warning ? QStyle::SP_MessageBoxWarning
                                                     : QStyle::SP_MessageBoxInformation;
        return QApplication::style()->standardIcon(icon);
    }
    if (role == Qt::ToolTipRole) {
        const std::string_view name = entities::infoOf(problem->kind).name;
        // A string_view need not end in a null character, so its length is passed along.
        return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    }
    if (role == Qt::TextAlignmentRole && index.column() == kLineColumn) {
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

QVariant ProblemsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only the column titles are given; other roles and the vertical header get an empty value.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    switch (section) {
        case kLineColumn:
            return QStringLiteral("Line");
        case kSeverityColumn:
            return QStringLiteral("Severity");
        case kTextColumn:
            return QStringLiteral("Problem");
        default:
            return {};
    }
}

}  // namespace vantor::app
