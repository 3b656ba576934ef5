/*
 * Builds and reads zip archives wholly in memory with libzip, through a buffer source in place of
 * a file. Each failure path releases what it still owns before throwing, because a source belongs
 * to the caller until the archive accepts it and to the archive afterwards.
 */
#include "services/archive_zip.h"
#include <stdexcept>
#include <zip.h>

namespace zolt::archive_zip {

namespace {
[[noreturn]] void echec(const char* etape, zip_error_t* e)
{
    // The text is copied first: it belongs to the error, which zip_error_fini clears.
    const std::string m = std::string(etape) + " : " + (e ? zip_error_strerror(e) : "erreur");
    if (e) zip_error_fini(e);
    throw std::runtime_error(m);
}
}

bool nomSimple(const QString& nom)
{
    return !nom.isEmpty() && nom != QLatin1String(".") && nom != QLatin1String("..") && !nom.contains(QLatin1Char('/')) && !nom.contains(QLatin1Char('\\'));
}

QByteArray ecrire(const QList<QPair<QString, QByteArray>>& entrees)
{
    zip_error_t erreur;
    zip_error_init(&erreur);
    zip_source_t* tampon = zip_source_buffer_create(nullptr, 0, 0, &erreur);
    if (!tampon) echec("archive", &erreur);
    zip_t* za = zip_open_from_source(tampon, ZIP_TRUNCATE, &erreur);
    if (!za) {
        zip_source_free(tampon);
        echec("archive", &erreur);
    }
    // The buffer outlives the archive: its bytes are read back once the archive is closed.
    zip_source_keep(tampon);
    for (const auto& [nom, octets] : entrees) {
        // The bytes are not copied: they are read at zip_close, so entrees must stay unchanged
        // until then. A name given twice keeps one entry, holding the later bytes.
        zip_source_t* s = zip_source_buffer(za, octets.constData(), zip_uint64_t(octets.size()), 0);
        const zip_int64_t i = s ? zip_file_add(za, nom.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
        if (i < 0) {
            if (s) zip_source_free(s);
            zip_discard(za);
            zip_source_free(tampon);
            throw std::runtime_error("archive : entrée refusée " + nom.toStdString());
        }
        // The upper 16 bits hold the Unix mode: a regular file, rw-r--r--.
        zip_file_set_external_attributes(za, zip_uint64_t(i), 0, ZIP_OPSYS_UNIX, zip_uint32_t(0100644) << 16);
    }
    // A failed close leaves the archive open, so it still has to be discarded.
    if (zip_close(za) < 0) {
        const std::string m = zip_strerror(za);
        zip_discard(za);
        zip_source_free(tampon);
        throw std::runtime_error("archive : " + m);
    }
    QByteArray sortie;
    if (zip_source_open(tampon) == 0) {
        zip_source_seek(tampon, 0, SEEK_END);
        const zip_int64_t taille = zip_source_tell(tampon);
        zip_source_seek(tampon, 0, SEEK_SET);
        sortie.resize(qsizetype(std::max<zip_int64_t>(0, taille)));
        const zip_int64_t lu = zip_source_read(tampon, sortie.data(), zip_uint64_t(sortie.size()));
        zip_source_close(tampon);
        // A short read empties the result, which the test below turns into an exception; only an
        // empty list can return empty bytes.
        if (lu != taille) sortie.clear();
    }
    zip_source_free(tampon);
    if (sortie.isEmpty() && !entrees.isEmpty()) throw std::runtime_error("archive : lecture impossible");
    return sortie;
}

QList<QPair<QString, QByteArray>> lire(const QByteArray& archive)
{
    zip_error_t erreur;
    zip_error_init(&erreur);
    // Borrows the bytes of archive without copying them; za is closed before the return.
    zip_source_t* s = zip_source_buffer_create(archive.constData(), zip_uint64_t(archive.size()), 0, &erreur);
    if (!s) echec("archive", &erreur);
    zip_t* za = zip_open_from_source(s, ZIP_RDONLY, &erreur);
    if (!za) {
        zip_source_free(s);
        echec("archive illisible", &erreur);
    }
    QList<QPair<QString, QByteArray>> entrees;
    const zip_int64_t n = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        if (zip_stat_index(za, zip_uint64_t(i), 0, &st) != 0) continue;
        const QString nom = QString::fromUtf8(st.name);
        if (nom.endsWith(QLatin1Char('/'))) continue;
        zip_file_t* f = zip_fopen_index(za, zip_uint64_t(i), 0);
        if (!f) continue;
        QByteArray octets(qsizetype(st.size), Qt::Uninitialized);
        const zip_int64_t lu = zip_fread(f, octets.data(), st.size);
        zip_fclose(f);
        // An entry that cannot be opened or read in full is left out, so the list can be shorter
        // than the archive's count.
        if (lu == zip_int64_t(st.size)) entrees.append({nom, octets});
    }
    zip_close(za);
    return entrees;
}
}
