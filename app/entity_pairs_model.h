#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <QAbstractTableModel>

#include "entities/entity_edits.h"

namespace vantor::app {

// The keys and values of the entity the viewer has selected, as a table to edit in place. It
// makes no change itself: an edit goes to onEdit, which makes it a step or refuses it.
class EntityPairsModel final : public QAbstractTableModel {
public:
    enum Column { kKeyColumn = 0, kValueColumn = 1, kColumns = 2 };
    // The entity a value names by its targetname; -1 for none.
    using LinkLookup = std::function<std::int64_t(std::string_view value)>;
    // row, column, the new bytes; false when the edit was refused.
    using EditHandler = std::function<bool(int row, int column, const std::string& text)>;

    explicit EntityPairsModel(QObject* parent = nullptr);

    // What a key is for, as the definitions say; empty when they do not.
    using KeyHelp = std::function<std::string(std::string_view key)>;

    void setLinks(LinkLookup lookup) { m_links = std::move(lookup); }
    void setKeyHelp(KeyHelp help) { m_keyHelp = std::move(help); }
    void setEditHandler(EditHandler handler) { m_onEdit = std::move(handler); }

    // entity -1 shows nothing. The same entity shown again keeps the table's open cell, its
    // current cell and its selection where its number of pairs stays.
    void show(std::int64_t entity, std::vector<entities::Pair> pairs);
    // A row for a pair about to be added, shown until its key is typed (and then made a step by
    // the edit handler) or dropped; the next show drops it too.
    // The keys several entities share, one row each; mixed[row] where their values differ. Only
    // values are edited then.
    void showShared(std::vector<entities::Pair> pairs, std::vector<bool> mixed);
    bool shared() const { return m_shared; }
    bool isMixed(int row) const {
        return m_shared && row >= 0 && row < static_cast<int>(m_mixed.size()) &&
               m_mixed[static_cast<std::size_t>(row)];
    }
    void addProvisional(std::string key);
    void dropProvisional();
    bool isProvisional(int row) const {
        return m_provisional && row == static_cast<int>(m_pairs.size()) - 1;
    }
    std::int64_t entity() const { return m_entity; }
    const std::vector<entities::Pair>& pairs() const { return m_pairs; }

    // The entity the value of row names (its target), -1 when it names none.
    std::int64_t linkOf(int row) const;
    // Whether the row's key always names another entity (target, killtarget, team).
    bool isTargetKey(int row) const;

    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::int64_t m_entity = -1;
    std::vector<entities::Pair> m_pairs;
    bool m_provisional = false;
    bool m_shared = false;
    std::vector<bool> m_mixed;
    LinkLookup m_links;
    KeyHelp m_keyHelp;
    EditHandler m_onEdit;
};

}  // namespace vantor::app
