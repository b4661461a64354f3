#pragma once

#include <vector>

#include <QAbstractTableModel>

#include "entities/map_problems.h"

namespace vantor::app {

// The problems of the entity text, one row each in file order: its line, its severity and what
// is wrong, with the problem's name as the row's tip.
class ProblemsModel final : public QAbstractTableModel {
public:
    enum Column { kLineColumn, kSeverityColumn, kTextColumn, kColumnCount };

    explicit ProblemsModel(QObject* parent) : QAbstractTableModel(parent) {}

    void setProblems(std::vector<entities::Problem> problems);
    const std::vector<entities::Problem>& problems() const { return m_problems; }
    // The problem of a row; null for an index outside the rows.
    const entities::Problem* problemAt(const QModelIndex& index) const;

    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<entities::Problem> m_problems;
};

}  // namespace vantor::app
