/*
 * Turns a chosen path into a map path, asking the user when the path is an archive. The archive is
 * opened, each map in it is unpacked and classified, and the results fill a modal list whose
 * selection is joined with the archive path. An empty result with an empty reason means the user
 * cancelled; one with a reason means there was nothing to offer.
 */
#include "app/map_of_archive.h"

#include <variant>

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "archive/archive_path.h"
#include "archive/input_file.h"
#include "archive/pk3_archive.h"
#include "bsp/probe.h"
#include "platform/byte_text.h"
#include "platform/desktop.h"

namespace vantor::app {

using platform::toDisplay;

std::optional<std::string> chooseMapInArchive(QWidget* owner, const std::string& path,
                                              std::string& why) {
    // Cleared first because the caller tells a cancel from a failure by whether this is empty.
    why.clear();
    std::vector<std::pair<std::string, std::string>> maps;  // member, what the probe says
    {
        // The block ends the wait cursor, and releases the archive, before the dialog opens.
        const platform::CWaitCursor wait;
        auto opened = archive::Pk3Archive::open(path);
        if (const auto* failure = std::get_if<archive::ArchiveFailure>(&opened)) {
            why = archive::archiveFailureText(*failure);
            return std::nullopt;
        }
        const archive::Pk3Archive& pk3 = std::get<archive::Pk3Archive>(opened);
        for (const std::string& map : pk3.mapNames()) {
            auto unpacked = pk3.unpack(map, archive::kMaxMapMemberSize);
            const auto* failure = std::get_if<archive::ArchiveFailure>(&unpacked);
            // A map that cannot be unpacked is still listed, with the failure as its description,
            // so one bad member does not hide the others.
            maps.emplace_back(
                map, failure != nullptr
                         ? archive::archiveFailureText(*failure)
                         : bsp::ClassifyBspFile(std::get<fileio::InputFile>(unpacked)).message);
        }
    }
    if (maps.empty()) {
        why = "The archive [" + path + "] holds no map (maps/NAME.bsp).";
        return std::nullopt;
    }
    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("mapOfArchive"));
    dialog.setWindowTitle(QStringLiteral("Open a Map of the Archive"));
    auto* heading = new QLabel(toDisplay("The maps in [" + path + "]:"), &dialog);
    heading->setWordWrap(true);
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("archiveMaps"));
    for (const auto& [member, message] : maps) {
        auto* item = new QListWidgetItem(toDisplay(member + "\n    " + message), list);
        // The visible text also holds the probe's message, so the bare member name is stored apart
        // and read back after the dialog closes.
        item->setData(Qt::UserRole, toDisplay(member));
    }
    // The first map is preselected, so Open works at once without a click.
    list->setCurrentRow(0);
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemActivated, &dialog, &QDialog::accept);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(heading);
    layout->addWidget(list, 1);
    layout->addWidget(buttons);
    if (platform::AfxGetDesktop().RunModal(dialog) != QDialog::Accepted ||
        list->currentItem() == nullptr) {
        return std::nullopt;
    }
    return archive::memberPathText(
        path, platform::fromDisplay(list->currentItem()->data(Qt::UserRole).toString()));
}

std::optional<std::string> mapOfChoice(QWidget* owner, const std::string& chosen,
                                       const std::function<void(const std::string&)>& say) {
    if (!archive::isArchivePath(chosen)) {
        return chosen;
    }
    std::string why;
    std::optional<std::string> map = chooseMapInArchive(owner, chosen, why);
    // A plain cancel leaves why empty and is not reported.
    if (!map && !why.empty()) {
        say(why);
    }
    return map;
}

}  // namespace vantor::app
