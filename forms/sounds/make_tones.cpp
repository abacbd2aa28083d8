// Writes the two wave files of the demo: an error tone (two falling beeps) and an OK tone (one
// short high beep). Usage: korva-make-tones OUTPUT_FOLDER
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Samples per second; every duration and frequency below is turned into sample counts by
// multiplying or dividing by it.
constexpr int kSampleRate = 22050;

// One step of a tone; a note with frequency 0 still takes its share of samples, so it is how a
// pause between beeps is written.
struct Note {
    double frequency;  // 0 for silence
    double seconds;
};

// Joins the notes into one mono stream in the order given. The sample index restarts at zero for
// each note, so each note starts its sine at phase zero. Every sample is 12000 times the envelope
// times the sine, which stays inside the 16-bit range of plus or minus 32767.
std::vector<int16_t> render(const std::vector<Note>& notes) {
    std::vector<int16_t> samples;
    for (const Note& note : notes) {
        const int count = static_cast<int>(note.seconds * kSampleRate);
        // Integer division gives 110 samples. On a 0.5 second note of 11025 samples the first 110
        // rise from 0 and the last 110 fall to 0, so sample 55 is scaled by 0.5.
        const int fade = kSampleRate / 200;  // 5 ms ramps avoid clicks
        for (int i = 0; i < count; ++i) {
            double envelope = 1.0;
            if (i < fade) {
                envelope = static_cast<double>(i) / fade;
            } else if (i > count - fade) {
                envelope = static_cast<double>(count - i) / fade;
            }
            const double phase = 2 * std::numbers::pi * note.frequency * i / kSampleRate;
            samples.push_back(
                static_cast<int16_t>(note.frequency > 0 ? 12000 * envelope * std::sin(phase) : 0));
        }
    }
    return samples;
}

// Writes the low byte first, which is the byte order the RIFF format requires.
void put16(std::ofstream& out, uint16_t value) {
    const char bytes[] = {static_cast<char>(value & 0xff), static_cast<char>(value >> 8)};
    out.write(bytes, 2);
}

// The low 16 bits go first, so the 32 bits come out little-endian as well.
void put32(std::ofstream& out, uint32_t value) {
    put16(out, static_cast<uint16_t>(value & 0xffff));
    put16(out, static_cast<uint16_t>(value >> 16));
}

// Returns false when the file cannot be opened or when any write fails.
bool writeWave(const std::string& path, const std::vector<int16_t>& samples) {
    std::ofstream out(path, std::ios::binary);
    if (!out) {
        return false;
    }
    const auto dataBytes = static_cast<uint32_t>(samples.size() * sizeof(int16_t));
    out.write("RIFF", 4);
    // The RIFF size counts everything after its first 8 bytes: 4 for "WAVE", 8 plus 16 for the
    // format chunk and 8 for the data header, which makes 36, plus the samples.
    put32(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    put32(out, 16);  // format chunk size
    put16(out, 1);   // PCM
    put16(out, 1);   // mono
    put32(out, kSampleRate);
    // 22050 samples times 2 bytes for one 16-bit channel gives 44100.
    put32(out, kSampleRate * 2);  // bytes per second
    put16(out, 2);                // block align
    put16(out, 16);               // bits per sample
    out.write("data", 4);
    put32(out, dataBytes);
    for (const int16_t sample : samples) {
        // The cast keeps the two's-complement bits, so a negative sample is stored as the signed
        // value the format expects.
        put16(out, static_cast<uint16_t>(sample));
    }
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    // Any count of arguments other than exactly one leaves this empty, and the usage check below
    // then rejects it.
    const std::string argument = argc == 2 ? argv[1] : std::string();
    if (argument == "--help" || argument == "-h") {
        std::printf(
            "usage: korva-make-tones OUTPUT_FOLDER\n  writes Erro.wav and Ok.wav into OUTPUT_FOLDER\n");
        return 0;
    }
    // An option is never taken for the folder.
    if (argc != 2 || argument.empty() || argument[0] == '-') {
        if (argc == 2) {
            std::fprintf(stderr, "korva-make-tones: unknown option %s\n", argument.c_str());
        }
        std::fprintf(stderr, "usage: korva-make-tones OUTPUT_FOLDER\n");
        // Exit code 2 is for a bad command line; 1 is kept for a failure to write.
        return 2;
    }
    const std::string folder = argument;
    // Erro.wav is 880 Hz, a pause, then 440 Hz, one octave lower. Because of the &&, Ok.wav is not
    // written when Erro.wav fails.
    const bool ok = writeWave(folder + "/Erro.wav", render({{880, 0.18}, {0, 0.06}, {440, 0.30}})) &&
                    writeWave(folder + "/Ok.wav", render({{1320, 0.12}}));
    if (!ok) {
        std::fprintf(stderr, "%s: cannot write the wave files in %s\n", argv[0], folder.c_str());
        return 1;
    }
    return 0;
}
