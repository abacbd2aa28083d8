// The database file damaged under an open label query screen: the next read says so clearly,
// the screen keeps working, and reads work again once the file is back.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QLabel>
#include <QLineEdit>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "banco_teste.h"
#include "korva/labels/consulta_etiqueta.h"
#include "korva/platform/testing.h"

namespace korva::labels {
namespace {

using teste::BancoTeste;
using teste::comAlertas;
namespace fs = std::filesystem;
namespace testkit = platform::testkit;

// Reads the whole file as raw bytes. SetUp uses it to keep a copy taken after the checkpoint, so
// every restore writes back the same complete database.
std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Writes `bytes` into the file itself (same inode), as a restore in place does.
void writeInPlace(const fs::path& file, const std::string& bytes) {
    // Opening with in, out and trunc together opens the existing file and empties it, so the new
    // bytes land in the same inode instead of a new file. That is what sets a restore in place
    // apart from a rename.
    std::ofstream out(file, std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc);
    out << bytes;
}

// One kind of damage. causar breaks the file, given its path and the saved copy, and restaurar
// puts it back. mensagem is a piece of text that the single message raised by the damaged read
// must contain.
struct Falha {
    const char* titulo;
    std::function<void(const fs::path&, const std::string&)> causar;
    std::function<void(const fs::path&, const std::string&)> restaurar;
    const char* mensagem;  // what the failure says
};

class FalhasDoBanco : public ::testing::Test {
protected:
    void SetUp() override {
        BancoTeste::instancia().definirEmpresa(1);
        tela = platform::createForm<TF_ConsultaEtiqueta>();
        ASSERT_TRUE(testkit::showAndActivate(tela));
        arquivo = BancoTeste::instancia().arquivo().path();
        // Everything in the main file, so that a copy of it is the whole database.
        ASSERT_EQ(sqlite3_wal_checkpoint_v2(BancoTeste::instancia().arquivo().raw(), nullptr,
                                            SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr),
                  SQLITE_OK);
        // The copy is taken only after the checkpoint has truncated the write-ahead log, so it
        // holds every committed row. The size check keeps an empty copy from passing as a
        // database.
        copia = bytesOf(arquivo);
        ASSERT_GT(copia.size(), 0u);
    }
    void TearDown() override { delete tela.data(); }

    // Reads `codigo` and returns the failure messages shown (alerts are answered and ignored).
    std::vector<QString> ler(const QString& codigo) {
        // The recorder lives only for this read, so each call returns just the messages that this
        // read raised.
        testkit::MessageRecorder mensagens;
        comAlertas([&] {
            tela->edtCodBar->setFocus();
            tela->edtCodBar->setText(codigo);
            testkit::pressKey(tela, Qt::Key_Return);
        });
        std::vector<QString> textos;
        for (const platform::ShownMessage& mensagem : mensagens.messages()) {
            textos.push_back(mensagem.text);
        }
        return textos;
    }

    QPointer<TF_ConsultaEtiqueta> tela;
    fs::path arquivo;
    std::string copia;
};

// Each damage runs after the previous one was restored, so every case starts from a readable file.
// The first read in the loop confirms that.
TEST_F(FalhasDoBanco, EachDamageFailsTheNextReadClearlyAndARestoredFileReadsAgain) {
    const Falha falhas[] = {
        {"garbage in place",
         [](const fs::path& f, const std::string& c) { writeInPlace(f, std::string(c.size(), '\x5a')); },
         writeInPlace, "no longer holds a database"},
        {"emptied", [](const fs::path& f, const std::string&) { writeInPlace(f, ""); }, writeInPlace,
         "was emptied"},
        {"truncated to its first page",
         [](const fs::path& f, const std::string& c) { writeInPlace(f, c.substr(0, 4096)); }, writeInPlace,
         "ORA-"},
        {"moved away", [](const fs::path& f, const std::string&) { fs::rename(f, f.string() + ".fora"); },
         [](const fs::path& f, const std::string&) { fs::rename(f.string() + ".fora", f); }, "is gone"},
    };
    for (const Falha& falha : falhas) {
        SCOPED_TRACE(falha.titulo);
        ASSERT_TRUE(ler(QStringLiteral("1000000001")).empty());
        ASSERT_FALSE(tela->txtProduto->text().isEmpty());

        falha.causar(arquivo, copia);
        // The read after the damage must raise exactly one message, not a silent failure or a
        // cascade.
        const std::vector<QString> mensagens = ler(QStringLiteral("1000000006"));
        ASSERT_EQ(mensagens.size(), 1u);
        EXPECT_TRUE(mensagens[0].contains(QString::fromLatin1(falha.mensagem))) << mensagens[0].toStdString();
        EXPECT_TRUE(tela->isVisible()) << "the screen closed on the failure";
        // Still failing clearly, not stuck, on the read after.
        EXPECT_EQ(ler(QStringLiteral("1000000015")).size(), 1u);

        // restaurar gets the same path and copy. For the in-place cases it is writeInPlace itself;
        // for the moved file it renames the file back.
        falha.restaurar(arquivo, copia);
        EXPECT_TRUE(ler(QStringLiteral("1000000006")).empty());
        EXPECT_FALSE(tela->txtProduto->text().isEmpty()) << "a restored file does not read";
    }
}

TEST_F(FalhasDoBanco, AFileReplacedByAnotherIsNamedAsReplaced) {
    ASSERT_TRUE(ler(QStringLiteral("1000000001")).empty());
    // A new file with identical contents takes the old name, so the two files differ only in
    // identity and not in their bytes. The message must still name the replacement.
    const fs::path copiaNova = arquivo.string() + ".nova";
    std::ofstream(copiaNova, std::ios::binary) << copia;
    const fs::path antigo = arquivo.string() + ".antigo";
    fs::rename(arquivo, antigo);
    fs::rename(copiaNova, arquivo);

    const std::vector<QString> mensagens = ler(QStringLiteral("1000000006"));
    ASSERT_EQ(mensagens.size(), 1u);
    EXPECT_TRUE(mensagens[0].contains(QStringLiteral("was replaced by another file")))
        << mensagens[0].toStdString();

    // Putting the original file back under its name lets the same box read again with no message.
    fs::rename(antigo, arquivo);
    EXPECT_TRUE(ler(QStringLiteral("1000000006")).empty());
}

}  // namespace
}  // namespace korva::labels
