#pragma once
#include "components/barre_message.h"
#include "plateforme/canaux.h"
#include "services/spreadsheet_reader.h"
#include <QCborMap>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <new>
#include <optional>
#include <qcoro/qcorotask.h>

namespace zolt {

// What an import screen says while a sheet is chosen and read.
struct TextesChoixTableur {
    QString filtre;          // the file dialog's one type group
    QString prefixeErreur;   // before the text of an unexpected reading failure
    QString aucuneLigne;     // the sheet holds no row the import can take
};

// A sheet chosen and read: its file's name and what the import made of its rows.
template <class T>
struct TableurChoisi {
    QString nomFichier;
    T lu;
};

// The first step every spreadsheet import screen takes: the file dialog, then the reading in a
// worker by `lire(chemin)` (a task giving the rows, made through ImportTableur), then the refusals
// said on `ecran` through `dire` in French: the reader's own message for a refused file (a format,
// a limit, the memory running out), the prefix and the failure's text for any other, and the
// "no row" text when `vide(lu)`. Nothing when the user chose no file or the screen has gone.
template <class T, class Lire, class Vide, class Dire>
QCoro::Task<std::optional<TableurChoisi<T>>> choisirEtLireTableur(QPointer<QWidget> ecran, TextesChoixTableur textes, Lire lire, Vide vide, Dire dire)
{
    const ReponseCanal choix = Canaux::instance().appeler(QString::fromLatin1(canal::fichiers), QStringLiteral("ouvrir"),
                                                          QCborMap{{QStringLiteral("titre"), QStringLiteral("Choisir un fichier")},
                                                                   {QStringLiteral("filtre"), textes.filtre}});
    if (!ecran || !choix.ok) co_return std::nullopt;
    const QString chemin = choix.valeur.toString();
    if (chemin.isEmpty()) co_return std::nullopt;
    std::optional<T> lu;
    QString erreur;
    try {
        auto lecture = lire(chemin);
        lu.emplace(co_await std::move(lecture));
    } catch (const ErreurFormatTableur& e) {
        erreur = QString::fromUtf8(e.what());
    } catch (const std::bad_alloc&) {
        erreur = SpreadsheetReader::messageMemoire;
    } catch (const std::exception& e) {
        erreur = textes.prefixeErreur + QString::fromUtf8(e.what());
    }
    if (!ecran) co_return std::nullopt;
    if (!erreur.isEmpty()) {
        dire(erreur, BarreMessage::rouge());
        co_return std::nullopt;
    }
    if (vide(*lu)) {
        dire(textes.aucuneLigne, BarreMessage::orange());
        co_return std::nullopt;
    }
    co_return TableurChoisi<T>{QFileInfo(chemin).fileName(), std::move(*lu)};
}
}
