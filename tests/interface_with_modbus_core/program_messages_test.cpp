// The window's words for what the libraries give back, character for
// character, and a word for every outcome they can give.
#include "program_messages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>

namespace {

TEST(ProgramMessages, TheWindowsWordsForTheLibrariesOutcomes)
{
    // Carries a system text, which the expected message repeats in brackets; the closed channel
    // below has none, and its message ends without brackets.
    const ModbusFailure noAnswer{ModbusProblem::NoAnswer, ETIMEDOUT, "Connection timed out"};
    const ModbusFailure closed{ModbusProblem::ChannelClosed, 0, {}};
    struct Case {
        std::string said;
        const char *expected;
    };
    // A failed write is described by its first register and a count. With 12901 and 1 the message
    // names a single register; with 16000 and 32 it names a range whose end is 16000 + 32 - 1 =
    // 16031.
    const Case cases[] = {
        {messages::kPortLost, "Porta desconectada."},
        {messages::connectFailed("COM7"), "Não foi possível conectar a porta COM7"},
        {messages::modbusOpenFailed("/dev/ttyUSB0", {PortProblem::Busy, 0, {}}),
         "Não foi possível abrir a porta /dev/ttyUSB0 para enviar o texto (a porta está em uso "
         "por outro programa)."},
        {messages::modbusOpenFailed("/dev/ttyUSB0",
                                    {PortProblem::Refused, ENOENT, "No such file or directory"}),
         "Não foi possível abrir a porta /dev/ttyUSB0 para enviar o texto (No such file or "
         "directory)."},
        {messages::textWriteFailed({12901, 1, noAnswer}),
         "Falha ao enviar o texto na escrita do registrador 12901: o dispositivo não respondeu "
         "(Connection timed out)."},
        {messages::textWriteFailed({16000,
                                    32,
                                    {ModbusProblem::Refused, 112345691,
                                     "Illegal data "
                                     "address"}}),
         "Falha ao enviar o texto na escrita dos registradores 16000 a 16031: o dispositivo "
         "recusou o pedido (Illegal data address)."},
        {messages::textWriteFailed({16000, 32, closed}),
         "Falha ao enviar o texto na escrita dos registradores 16000 a 16031: o canal Modbus está "
         "fechado."},
        {messages::unsupportedCharacters("€ ✓"),
         "O texto contém caracteres que o dispositivo não pode exibir: € ✓\nNada foi enviado."},
        {messages::modbusProblem(ModbusProblem::BadAnswer),
         "a resposta do dispositivo chegou corrompida"},
        {messages::modbusProblem(ModbusProblem::PortError), "erro na porta serial"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.said, c.expected);
}

// A new outcome without words, or two outcomes sharing them, fails here.
TEST(ProgramMessages, EveryOutcomeHasWordsOfItsOwn)
{
    // Shared by both loops, so a Modbus problem may not reuse the words of a port problem either.
    std::set<std::string> said;
    // Starts after None, which has no words by design. The loop relies on the enum values being
    // consecutive, with kPortProblems one past the last.
    for (int p = int(PortProblem::None) + 1; p < kPortProblems; ++p) {
        SCOPED_TRACE("port problem " + std::to_string(p));
        // A system text is supplied because the words for a refused port consist of that text, as
        // the ENOENT row above shows.
        const std::string words = messages::portProblem({PortProblem(p), EIO, "the system's"});
        EXPECT_FALSE(words.empty());
        // insert() reports false in second when the words are already in the set, which is how a
        // duplicate is caught.
        EXPECT_TRUE(said.insert(words).second) << words;
    }
    // Starts at zero, unlike the loop above: here the first value must have words too.
    for (int p = 0; p < kModbusProblems; ++p) {
        SCOPED_TRACE("modbus problem " + std::to_string(p));
        const std::string words = messages::modbusProblem(ModbusProblem(p));
        EXPECT_FALSE(words.empty());
        EXPECT_TRUE(said.insert(words).second) << words;
    }
    // A default-constructed problem means that nothing went wrong, the one case where an empty
    // string is right.
    EXPECT_EQ(messages::portProblem({}), "") << "no problem, no words";
}

} // namespace
