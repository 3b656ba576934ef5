#pragma once
// Helpers of the import tests: a signed-in branch with its database, and workbooks built entry by
// entry (hand-made parts, damaged archives).
#include "fixture.h"
#include "plateforme/horloge.h"
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>
#include <stdexcept>
#include <vector>
#include <zip.h>

namespace zolt::test {

// A fresh database and the merchant M1 signed in on its branch S1.
class AvecBranche : public ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        ouvrirBase();
        prefs().setString("idm", "M1");
        prefs().setString("idsuc", "S1");
    }
};

// The branch with the agent who imports (the USD merchant), on a fixed day: the rows an import
// writes carry the agent, the currency and the day.
class AvecImporteur : public AvecBranche {
protected:
    void SetUp() override
    {
        AvecBranche::SetUp();
        for (const auto& [cle, valeur] : QList<QPair<QString, QString>>{{"nom", "Amani"}, {"email", "amani@ex.cd"}, {"id", "U7"}, {"devise", "USD"}})
            prefs().setString(cle, valeur);
        Horloge::fixer(QDateTime(QDate(2026, 5, 4), QTime(9, 30)));
    }
};

using EntreesZip = QList<QPair<QString, QByteArray>>;

inline QByteArray archiveZip(const EntreesZip& entrees)
{
    zip_error_t erreur;
    zip_error_init(&erreur);
    zip_source_t* memoire = zip_source_buffer_create(nullptr, 0, 0, &erreur);
    zip_source_keep(memoire);
    zip_t* za = zip_open_from_source(memoire, ZIP_TRUNCATE, &erreur);
    zip_error_fini(&erreur);
    if (!za) throw std::runtime_error("zip");
    std::vector<std::unique_ptr<QByteArray>> gardes;
    for (const auto& [nom, contenu] : entrees) {
        gardes.push_back(std::make_unique<QByteArray>(contenu));
        zip_source_t* s = zip_source_buffer(za, gardes.back()->constData(), zip_uint64_t(gardes.back()->size()), 0);
        zip_file_add(za, nom.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8);
    }
    zip_close(za);
    QByteArray r;
    zip_source_open(memoire);
    zip_source_seek(memoire, 0, SEEK_END);
    r.resize(qsizetype(zip_source_tell(memoire)));
    zip_source_seek(memoire, 0, SEEK_SET);
    zip_source_read(memoire, r.data(), zip_uint64_t(r.size()));
    zip_source_close(memoire);
    zip_source_free(memoire);
    return r;
}

// The entries of an archive, in their stored order.
inline EntreesZip entreesZip(const QByteArray& octets)
{
    EntreesZip r;
    zip_error_t erreur;
    zip_error_init(&erreur);
    zip_source_t* s = zip_source_buffer_create(octets.constData(), zip_uint64_t(octets.size()), 0, &erreur);
    zip_t* za = zip_open_from_source(s, ZIP_RDONLY, &erreur);
    zip_error_fini(&erreur);
    if (!za) throw std::runtime_error("zip illisible");
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(za, zip_uint64_t(i), 0, &st);
        QByteArray contenu(qsizetype(st.size), '\0');
        zip_file_t* f = zip_fopen_index(za, zip_uint64_t(i), 0);
        zip_fread(f, contenu.data(), st.size);
        zip_fclose(f);
        r.append({QString::fromUtf8(st.name), contenu});
    }
    zip_discard(za);
    return r;
}

inline QString ecrireFichier(const QString& chemin, const QByteArray& octets)
{
    QFile f(chemin);
    if (!f.open(QIODevice::WriteOnly) || f.write(octets) != octets.size()) throw std::runtime_error("écriture");
    return chemin;
}

inline QByteArray xmlFeuille(const QByteArray& lignes)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
           lignes + "</sheetData></worksheet>";
}
}
