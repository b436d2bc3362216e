/*
 * Writes rows of values as a one-sheet xlsx workbook through libxlsxwriter, whose functions are
 * looked up by name at run time. writeXlsx checks the limits and the sheet name, has the library
 * write into a private temporary folder, and writes each cell through writeCell, which picks a
 * number, date or text cell and a shared format. After closing, it reads the file back. checkZip
 * walks the zip directory and inflates and checks every member, and only a sound file is passed to
 * os::writeFile for the destination. Each failure throws std::runtime_error naming the path.
 */
#include "platform/sheet/Xlsx.h"

#include "platform/data/Hundredths.h"
#include "platform/data/Money.h"
#include "platform/os/SafeFile.h"
#include "platform/os/SharedLib.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <stdexcept>
#include <xlsxwriter.h>
#include <zlib.h>

namespace sheet {

namespace {

// libxlsxwriter, loaded with the first workbook written.
os::SharedLib &xlsxLib()
{
    // The function-local static opens the library on the first call, so a program that never
    // writes a workbook never loads it; later calls reuse the same handle.
    static os::SharedLib lib("libxlsxwriter.so.4");
    return lib;
}
// Looks f up by its own name and casts it to the type of the declaration in xlsxwriter.h, so every
// call keeps the header's signature.
#define XLSX_FN(f) (xlsxLib().fn<decltype(&::f)>(#f))

// Appends the library's text for the error code to the message; it never returns.
[[noreturn]] void fail(const QString &what, lxw_error error)
{
    throw std::runtime_error(
        (what + QStringLiteral(": ") + QString::fromUtf8(XLSX_FN(lxw_strerror)(error))).toStdString());
}

// At most kMaxCellLength characters, never splitting a surrogate pair.
QString fitCell(const QString &text)
{
    // kMaxCellLength counts UTF-16 units, not characters.
    if (text.size() <= kMaxCellLength) return text;
    int n = kMaxCellLength;
    // If the last unit kept would be a high surrogate, it is dropped too, so a pair is never cut
    // in half; the result is then one unit shorter than the limit.
    if (text.at(n - 1).isHighSurrogate()) --n;
    return text.left(n);
}

// An invalid or default time leaves hour, minute and second at zero (midnight); milliseconds
// become a fraction of the second, so 12:00:05.250 gives sec 5.25.
lxw_datetime toLxw(const QDate &d, const QTime &t = {})
{
    lxw_datetime v{};
    v.year = d.year();
    v.month = d.month();
    v.day = d.day();
    if (t.isValid()) {
        v.hour = t.hour();
        v.min = t.minute();
        v.sec = t.second() + t.msec() / 1000.0;
    }
    return v;
}

// Number formats made once per workbook and shared by every cell of that kind.
struct Formats {
    lxw_format *money;
    lxw_format *date;
    lxw_format *dateTime;
};

lxw_error writeCell(lxw_worksheet *ws, lxw_row_t r, lxw_col_t c, const QVariant &v, const Formats &f)
{
    // Null or invalid values leave the cell blank and count as success.
    if (!v.isValid() || v.isNull()) return LXW_NO_ERROR;
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        // Integers and floats become plain numbers with no format.
        return XLSX_FN(worksheet_write_number)(ws, r, c, v.toDouble(), nullptr);
    case QMetaType::QDate:
        // An invalid date also leaves a blank cell rather than failing.
        if (!v.toDate().isValid()) return LXW_NO_ERROR;
        {
            lxw_datetime d = toLxw(v.toDate());
            return XLSX_FN(worksheet_write_datetime)(ws, r, c, &d, f.date);
        }
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        if (!dt.isValid()) return LXW_NO_ERROR;
        lxw_datetime d = toLxw(dt.date(), dt.time());
        return XLSX_FN(worksheet_write_datetime)(ws, r, c, &d, f.dateTime);
    }
    case QMetaType::Bool: {
        // Booleans are stored as the text True or False, not as spreadsheet booleans.
        const char *text = v.toBool() ? "True" : "False";
        return XLSX_FN(worksheet_write_string)(ws, r, c, text, nullptr);
    }
    default:
        break;
    }
    if (v.metaType() == QMetaType::fromType<data::Money>()) {
        // A worksheet number is a double: the nearest one to the exact amount.
        const double amount = double(v.value<data::Money>().raw()) / double(data::Money::Scale);
        return XLSX_FN(worksheet_write_number)(ws, r, c, amount, f.money);
    }
    if (v.metaType() == QMetaType::fromType<data::Hundredths>())
        return XLSX_FN(worksheet_write_number)(ws, r, c, v.value<data::Hundredths>().toDouble(), nullptr);
    // Any other type falls back to its string form; empty text writes no cell, and long text is
    // cut by fitCell.
    const QString text = v.toString();
    if (text.isEmpty()) return LXW_NO_ERROR;
    const QByteArray bytes = fitCell(text).toUtf8();
    return XLSX_FN(worksheet_write_string)(ws, r, c, bytes.constData(), nullptr);
}

quint32 le32(const QByteArray &b, qsizetype at)
{
    const auto *p = reinterpret_cast<const uchar *>(b.constData() + at);
    // Zip headers store their integers little-endian; the caller keeps at + 4 within the array.
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint16 le16(const QByteArray &b, qsizetype at)
{
    const auto *p = reinterpret_cast<const uchar *>(b.constData() + at);
    return quint16(p[0] | p[1] << 8);
}

// The library does not notice every failed write of its own files, so the
// workbook is checked whole: the zip's directory is complete, every member
// inflates to its recorded size and checksum, and every XML member is whole
// (a part cut short by a failed write ends before its last closing tag).
// Empty when sound, else why not.
QString checkZip(const QByteArray &zip)
{
    const QString damaged = QStringLiteral("the workbook file was not written whole");
    // 22 bytes is the end-of-directory record with an empty comment.
    constexpr qsizetype kEndSize = 22;
    if (zip.size() < kEndSize) return damaged;
    qsizetype end = -1;
    // Searches backwards from the last place the record could start, at most 0xFFFF bytes further
    // (the longest comment), for its signature.
    for (qsizetype at = zip.size() - kEndSize; at >= 0 && at >= zip.size() - kEndSize - 0xFFFF; --at)
        if (le32(zip, at) == 0x06054b50) {
            end = at;
            break;
        }
    if (end < 0) return damaged;
    const quint16 entries = le16(zip, end + 10);
    const qint64 dirSize = le32(zip, end + 12);
    const qint64 dirAt = le32(zip, end + 16);
    // The central directory must end exactly where the record starts and list at least one member.
    if (entries == 0 || dirAt + dirSize != end) return damaged;

    qsizetype at = dirAt;
    for (int i = 0; i < entries; ++i) {
        if (at + 46 > end || le32(zip, at) != 0x02014b50) return damaged;
        const quint16 method = le16(zip, at + 10);
        const QString name = QString::fromUtf8(zip.mid(at + 46, le16(zip, at + 28)));
        const quint32 crc = le32(zip, at + 16);
        const qint64 packed = le32(zip, at + 20);
        const qint64 size = le32(zip, at + 24);
        // Each directory entry is 46 fixed bytes followed by a name, an extra field and a comment,
        // whose lengths sit at offsets 28, 30 and 32.
        const qsizetype next = at + 46 + le16(zip, at + 28) + le16(zip, at + 30) + le16(zip, at + 32);
        const qint64 local = le32(zip, at + 42);
        // The local header the entry points to must lie before the directory and carry its own
        // signature; its data begins after 30 bytes plus its own name and extra lengths.
        if (local + 30 > dirAt || le32(zip, local) != 0x04034b50) return damaged;
        const qint64 dataAt = local + 30 + le16(zip, local + 26) + le16(zip, local + 28);
        if (dataAt + packed > dirAt) return damaged;

        QByteArray plain;
        // Only stored (0) and deflated (8) members are accepted; any other method counts as
        // damage.
        if (method == 0) {
            plain = zip.mid(dataAt, packed);
        } else if (method == 8) {
            plain.resize(size);
            z_stream z{};
            // Negative window bits select raw deflate with no zlib header, as zip members are
            // stored.
            if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return damaged;
            z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zip.constData() + dataAt));
            z.avail_in = uInt(packed);
            z.next_out = reinterpret_cast<Bytef *>(plain.data());
            z.avail_out = uInt(size);
            const int rc = inflate(&z, Z_FINISH);
            // The stream must end exactly at the recorded size; a short stream fails.
            const bool whole = rc == Z_STREAM_END && z.total_out == uLong(size);
            inflateEnd(&z);
            if (!whole) return damaged;
        } else {
            return damaged;
        }
        // The CRC-32 of the plain bytes must match the directory's.
        if (plain.size() != size
            || crc32(0, reinterpret_cast<const Bytef *>(plain.constData()), uInt(plain.size())) != crc)
            return damaged;
        if (name.endsWith(QLatin1String(".xml")) || name.endsWith(QLatin1String(".rels"))) {
            QXmlStreamReader xml(plain);
            while (!xml.atEnd()) xml.readNext();
            if (xml.hasError()) return damaged;
        }
        at = next;
    }
    return {};
}

}  // namespace

void writeXlsx(const QString &path, const QString &sheetName, const QList<QVariantList> &rows)
{
    // Limits are checked before the library is touched, so nothing is created for data that cannot
    // fit.
    if (rows.size() > LXW_ROW_MAX)
        throw std::runtime_error("Too many rows for a worksheet");
    for (const QVariantList &row : rows)
        if (row.size() > LXW_COL_MAX) throw std::runtime_error("Too many columns for a worksheet");
    if (sheetName.isEmpty()) throw std::runtime_error("The sheet name is empty");

    // The library writes its own file; it is made in a private folder and
    // then put in place whole.
    QTemporaryDir scratchDir(QDir::tempPath() + QStringLiteral("/velmora-xlsx-XXXXXX"));
    // The folder and everything in it are removed when scratchDir goes out of scope, on a throw as
    // well.
    if (!scratchDir.isValid())
        throw std::runtime_error(("Cannot create a temporary folder for the workbook " + path).toStdString());
    const QString scratch = scratchDir.filePath(QStringLiteral("book.xlsx"));
    const QByteArray file = QFile::encodeName(scratch);
    lxw_workbook_options options{};
    const QByteArray tmpdir = QFile::encodeName(scratchDir.path());
    // The library's own temporary files go into the same folder; the tmpdir bytes outlive the
    // workbook.
    options.tmpdir = const_cast<char *>(tmpdir.constData());
    lxw_workbook *book = XLSX_FN(workbook_new_opt)(file.constData(), &options);
    if (!book) throw std::runtime_error(("Cannot create the workbook " + path).toStdString());

    const QByteArray name = sheetName.toUtf8();
    const lxw_error nameError = XLSX_FN(workbook_validate_sheet_name)(book, name.constData());
    // A name that fails validation adds no sheet; a null sheet from a valid name is reported as a
    // parameter error.
    lxw_worksheet *ws = nameError == LXW_NO_ERROR ? XLSX_FN(workbook_add_worksheet)(book, name.constData()) : nullptr;
    if (!ws) {
        // Closing frees the workbook; the file it may leave is of no use.
        XLSX_FN(workbook_close)(book);
        fail(QStringLiteral("Invalid sheet name \"%1\"").arg(sheetName),
             nameError == LXW_NO_ERROR ? LXW_ERROR_PARAMETER_VALIDATION : nameError);
    }
    Formats formats{XLSX_FN(workbook_add_format)(book), XLSX_FN(workbook_add_format)(book), XLSX_FN(workbook_add_format)(book)};
    XLSX_FN(format_set_num_format)(formats.money, "0.00");
    XLSX_FN(format_set_num_format)(formats.date, "mm/dd/yyyy");
    XLSX_FN(format_set_num_format)(formats.dateTime, "mm/dd/yyyy h:mm:ss AM/PM");

    lxw_error error = LXW_NO_ERROR;
    // Writing stops at the first failed cell, but the workbook is still closed so that it is
    // freed.
    for (int r = 0; r < rows.size() && error == LXW_NO_ERROR; ++r) {
        const QVariantList &row = rows.at(r);
        for (int c = 0; c < row.size() && error == LXW_NO_ERROR; ++c)
            error = writeCell(ws, lxw_row_t(r), lxw_col_t(c), row.at(c), formats);
    }
    const lxw_error closeError = XLSX_FN(workbook_close)(book);
    if (error != LXW_NO_ERROR || closeError != LXW_NO_ERROR)
        fail(QStringLiteral("Cannot write the workbook %1").arg(path), error != LXW_NO_ERROR ? error : closeError);

    QFile made(scratch);
    if (!made.open(QIODevice::ReadOnly))
        throw std::runtime_error(("Cannot read the workbook made for " + path + ": " + made.errorString()).toStdString());
    const QByteArray bytes = made.readAll();
    if (made.error() != QFileDevice::NoError)
        throw std::runtime_error(("Cannot read the workbook made for " + path + ": " + made.errorString()).toStdString());
    // The bytes are checked in memory and written from the same buffer, so what was checked is
    // what reaches path.
    if (const QString problem = checkZip(bytes); !problem.isEmpty())
        throw std::runtime_error(QStringLiteral("Cannot write the workbook %1: %2").arg(path, problem).toStdString());
    QString writeError;
    if (!os::writeFile(path, bytes, &writeError)) throw std::runtime_error(writeError.toStdString());
}

}  // namespace sheet
