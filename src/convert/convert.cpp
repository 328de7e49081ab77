/*
 * Turns the arguments after --convert into PNG files, or into one line of description per picture
 * with --info. run_convert parses the options, refuses clashing output names before a file is
 * read, and hands the remaining input indexes to convert_in_workers. Forked workers draw indexes
 * from a shared counter, run convert_file and send the results back through one pipe apiece. The
 * parent collects records in whatever order they come and prints them in input order through the
 * reporter, whose failure count decides the exit status. Separate processes are needed because the
 * picture reader keeps its state in globals.
 */
#include "convert/convert.h"

#include "convert/own_size.h"
#include "convert/png_file.h"
#include "host/host.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include <poll.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace convert {

// The 234 is typed out here, while run_convert returns status_not_all_converted; a change of that
// status has to be carried into this text.
const char* const convert_help =
    "  --convert [OPTIONS] FILE...\n"
    "                        convert each picture file to a PNG file at the picture's own\n"
    "                        size with its own colours (NAME.png beside it); no window.\n"
    "                        OPTIONS: -o OUT.png (one input), --out-dir DIR, --force\n"
    "                        (replace existing outputs), --frames (each image of a GIF as\n"
    "                        NAME-001.png ...), --jobs N (worker processes; default: the\n"
    "                        processors), --info (one line per file instead: format, size,\n"
    "                        colours).  Status 0 when every file converted, 234 when any\n"
    "                        was not (one line each on standard error)\n";

namespace {

namespace fs = std::filesystem;

const char* const prefix = "zelk: ";

struct run_options {
    std::string output; // -o
    std::string out_dir;
    bool force = false;
    bool frames = false;
    bool info = false;
    unsigned jobs = 0; // 0: the processors
    std::vector<std::string> files;
};

// What became of one file: the lines for standard output and standard error.
struct file_result {
    // Starts false, so an input refused by name, whose result only ever gets an `err` text, counts
    // as failed when it is told.
    bool converted = false;
    std::string out;
    std::string err;
};

// Gives nullopt with the reason in `error`. The loop only collects; combinations of options are
// checked after it, so the order of the arguments does not matter.
std::optional<run_options> parse(const std::vector<std::string>& args, std::string& error) {
    run_options o;
    bool only_files = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Steps `i` onto the value, so the loop does not see it as an argument of its own. The
        // value is taken whatever it looks like: "-o --force" names an output "--force".
        auto value = [&](const char* name) -> const std::string* {
            if (i + 1 >= args.size()) {
                error = std::string(name) + " needs a value";
                return nullptr;
            }
            return &args[++i];
        };
        // A lone "-" is not a file here: it falls through to the unknown options. After "--" names
        // that begin with a dash are accepted.
        if (only_files || a.empty() || a[0] != '-') {
            o.files.push_back(a);
        } else if (a == "--") {
            only_files = true;
        } else if (a == "-o") {
            const std::string* v = value("-o");
            if (!v) return std::nullopt;
            o.output = *v;
        } else if (a == "--out-dir") {
            const std::string* v = value("--out-dir");
            if (!v) return std::nullopt;
            o.out_dir = *v;
        } else if (a == "--force") {
            o.force = true;
        } else if (a == "--frames") {
            o.frames = true;
        } else if (a == "--info") {
            o.info = true;
        } else if (a == "--jobs") {
            const std::string* v = value("--jobs");
            if (!v) return std::nullopt;
            char* end = nullptr;
            unsigned long n = std::strtoul(v->c_str(), &end, 10);
            // `*end` catches trailing text such as "4x". strtoul accepts a minus sign and wraps,
            // so "-3" becomes a huge number and fails the upper bound, as does a number too large
            // for the type.
            if (v->empty() || *end || n < 1 || n > 1024) {
                error = "--jobs wants a number of workers from 1 to 1024, not \"" + *v + "\"";
                return std::nullopt;
            }
            o.jobs = unsigned(n);
        } else {
            error = "unknown option for --convert: " + a;
            return std::nullopt;
        }
    }
    if (o.files.empty()) {
        error = "--convert wants at least one picture file";
        return std::nullopt;
    }
    if (!o.output.empty() && o.files.size() != 1) {
        error = "-o names the output of a single input; use --out-dir for more";
        return std::nullopt;
    }
    if (!o.output.empty() && !o.out_dir.empty()) {
        error = "-o and --out-dir cannot both be given";
        return std::nullopt;
    }
    if (!o.output.empty() && o.frames) {
        error = "--frames names its outputs NAME-001.png ...; use --out-dir";
        return std::nullopt;
    }
    if (!o.out_dir.empty() && !fs::is_directory(o.out_dir)) {
        error = "--out-dir " + o.out_dir + " is not a folder";
        return std::nullopt;
    }
    return o;
}

// The output of an input: -o, or NAME.png in --out-dir or beside the input.
std::string output_of(const run_options& o, const std::string& input) {
    if (!o.output.empty()) return o.output;
    fs::path in(input);
    // Only the last extension goes: "a/cat.tar.gif" gives "cat.tar.png". Inputs cat.gif and
    // cat.pcx both give cat.png, which is why run_convert looks for shared outputs.
    std::string name = in.stem().string() + ".png";
    if (!o.out_dir.empty()) return (fs::path(o.out_dir) / name).string();
    return (in.parent_path() / name).string();
}

// Frame `n` of an output NAME.png: NAME-00n.png.
std::string frame_name(const std::string& output, unsigned n) {
    fs::path p(output);
    char number[16];
    // Three digits is the least width, not the most: 7 gives "-007" and 1000 gives "-1000". The
    // longest 32-bit number needs 12 bytes with its dash and terminator, so 16 are enough.
    std::snprintf(number, sizeof number, "-%03u", n);
    return (p.parent_path() / (p.stem().string() + number + p.extension().string())).string();
}

// A path as one key for every way of writing it.
std::string key_of(const std::string& path) {
    std::error_code e;
    // weakly_canonical resolves links in the part of the path that exists and keeps the rest, so
    // an output not yet made has a key too. "./a.png" and "a.png" get the same one.
    fs::path p = fs::weakly_canonical(fs::absolute(path, e), e);
    return p.lexically_normal().string();
}

// An output the run may write: not existing unless --force.
bool may_write(const run_options& o, const std::string& output, std::string& err) {
    std::error_code e;
    // symlink_status does not follow a link, so a link to nothing counts as existing. A name whose
    // status cannot be read is also not `not_found`, and is refused.
    if (!o.force && fs::symlink_status(output, e).type() != fs::file_type::not_found) {
        err += std::string(prefix) + output + " exists; --force replaces it\n";
        return false;
    }
    return true;
}

// The PNG bytes of `picture`; none, with the reason in `err`, when it cannot be encoded.
std::vector<uint8_t> encoded(const std::string& output, const own_picture& picture,
                             std::string& err) {
    std::vector<uint8_t> bytes;
    try {
        bytes = png_bytes(picture);
    } catch (const std::bad_alloc&) {
        // Running out of memory ends as the same empty vector as a failed encoding; callers take
        // empty bytes to mean that the reason is already in `err`.
        bytes.clear();
    }
    if (bytes.empty()) err += std::string(prefix) + "cannot encode " + output + "\n";
    return bytes;
}

bool write_encoded(const std::string& output, const std::vector<uint8_t>& bytes, std::string& err) {
    std::string error;
    if (!write_whole_file(output, bytes, error)) {
        err += std::string(prefix) + error + "\n";
        return false;
    }
    return true;
}

bool write_png(const std::string& output, const own_picture& picture, std::string& err) {
    // Encoding finishes before the output is touched, so a picture that cannot be encoded leaves
    // an existing file as it was.
    std::vector<uint8_t> bytes = encoded(output, picture, err);
    return !bytes.empty() && write_encoded(output, bytes, err);
}

file_result convert_file(const run_options& o, const std::string& input) {
    file_result r;
    own_picture picture;
    if (o.info) {
        std::string line;
        // The empty hook and header_only stop the read after the header: no pixels are decoded and
        // nothing is written.
        picture_result got = read_own_size(input, picture, {}, true, &line);
        if (got.code < 0) {
            r.err = std::string(prefix) + input + ": " + got.message + "\n";
            return r;
        }
        r.out = input + ": " + line + "\n";
        r.converted = true;
        return r;
    }
    std::string output = output_of(o, input);
    // The images are encoded as they come and written once the whole file has been read and
    // every frame may be written: a file that fails leaves no frame behind.
    bool frames_fit = true;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> frames;
    // Stays empty without --frames; the reader tests for that and then skips the per-image work.
    // With --frames it is called with image numbers from 1.
    image_hook each;
    if (o.frames)
        each = [&](const own_picture& p, unsigned n) {
            std::string name = frame_name(output, n);
            // The entry is added before any check, so a non-empty `frames` shows that the reader
            // reported images, even when none of them may be written.
            frames.emplace_back(name, std::vector<uint8_t>());
            // Asked for later frames even after one has failed, so that all the existing names are
            // reported in one run; encoding stops at the first failure.
            if (!may_write(o, name, r.err)) frames_fit = false;
            if (frames_fit) frames.back().second = encoded(name, p, r.err);
            if (frames.back().second.empty()) frames_fit = false;
        };
    picture_result got = read_own_size(input, picture, each);
    if (got.code < 0) {
        // The reader's message goes in front of whatever the hook has already added about single
        // frames.
        r.err = std::string(prefix) + input + ": " + got.message + "\n" + r.err;
        return r;
    }
    if (o.frames && !frames.empty()) {
        // A frame that cannot be written takes back the frames this file's run made before it
        // (those that replaced a file under --force stay).
        r.converted = frames_fit;
        std::vector<std::string> made;
        for (const auto& [name, bytes] : frames) {
            if (!r.converted) break;
            std::error_code e;
            // Has to be asked before the write, since afterwards the file exists in either case.
            // Only names that were new go into `made`, the list that is removed on failure.
            bool existed = fs::symlink_status(name, e).type() != fs::file_type::not_found;
            r.converted = write_encoded(name, bytes, r.err);
            if (r.converted && !existed) made.push_back(name);
        }
        if (!r.converted)
            for (const std::string& name : made) {
                std::error_code e;
                fs::remove(name, e);
            }
        return r;
    }
    if (o.frames) output = frame_name(output, 1); // a picture of one image is its first frame
    r.converted = may_write(o, output, r.err) && write_png(output, picture, r.err);
    return r;
}

// ---- results from the workers, in the order of the inputs ----------------------------------

// A result as it travels through a worker's pipe: index, converted, the two texts' lengths,
// the texts.
void send(int fd, uint32_t index, const file_result& r) {
    // The header is 13 bytes: index at 0, the converted flag at 4, the length of `out` at 5 and of
    // `err` at 9. receive reads the same offsets; the numbers go in the machine's own byte order,
    // as both ends run on one machine.
    std::string record(13, '\0');
    uint32_t out = uint32_t(r.out.size()), err = uint32_t(r.err.size());
    std::memcpy(&record[0], &index, 4);
    record[4] = r.converted ? 1 : 0;
    std::memcpy(&record[5], &out, 4);
    std::memcpy(&record[9], &err, 4);
    record += r.out;
    record += r.err;
    for (size_t at = 0; at < record.size();) {
        // A pipe may take only part of a long record, so the loop goes on from `at` until the
        // whole record is through.
        ssize_t n = ::write(fd, record.data() + at, record.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        at += size_t(n);
    }
}

// Takes the whole records out of `buffer`.
void receive(std::string& buffer, std::map<uint32_t, file_result>& results) {
    size_t at = 0;
    // A read can end anywhere in a record. An incomplete header or text stays in `buffer` until
    // the next chunk is appended.
    while (buffer.size() - at >= 13) {
        uint32_t index, out, err;
        std::memcpy(&index, &buffer[at], 4);
        std::memcpy(&out, &buffer[at + 5], 4);
        std::memcpy(&err, &buffer[at + 9], 4);
        // The sum is made in size_t, as two 32-bit lengths could wrap. With out = 20 and err = 0
        // the record needs 20 bytes after its header, and `at` then moves on by 33.
        if (buffer.size() - at - 13 < size_t(out) + err) break;
        file_result r;
        r.converted = buffer[at + 4] != 0;
        r.out = buffer.substr(at + 13, out);
        r.err = buffer.substr(at + 13 + out, err);
        results[index] = std::move(r);
        at += 13 + size_t(out) + err;
    }
    buffer.erase(0, at);
}

// The progress line on a terminal, and what has been told so far.
struct reporter {
    bool terminal = false;
    size_t total = 0;
    // Also the number of inputs told so far, which the progress line and the rate use.
    size_t next = 0; // the first input not told yet
    size_t failed = 0;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    // Points at the caller's list, which must outlive the reporter; read only when `terminal` is
    // set.
    const std::vector<std::string>* names = nullptr;

    void clear_line() const {
        // Back to the first column, then erase to the end of the line, so a message does not run
        // into the progress text.
        if (terminal) std::fputs("\r\033[K", stderr);
    }

    void tell(const file_result& r) {
        clear_line();
        std::fputs(r.out.c_str(), stdout);
        // Flushed before the error text is written, so that the two streams keep their order when
        // both go to one terminal.
        std::fflush(stdout);
        std::fputs(r.err.c_str(), stderr);
        if (!r.converted) ++failed;
        ++next;
        if (!terminal) return;
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        double rate = seconds > 0 ? double(next) / seconds : 0;
        // `next` has already moved on, so the input just told is at next - 1.
        std::string name = fs::path((*names)[next - 1]).filename().string();
        std::fprintf(stderr, "[%zu/%zu] %s  %.0f files/s", next, total, name.c_str(), rate);
        std::fflush(stderr);
    }

    void finish() const {
        if (!terminal) return;
        clear_line();
        std::fprintf(stderr, "%zu converted, %zu failed\n", total - failed, failed);
    }
};

void tell_in_order(std::map<uint32_t, file_result>& results, reporter& report) {
    // tell advances `next`, so the repeated find looks for the following index. With next at 2 and
    // results 2, 3 and 5 held, 2 and 3 are told and 5 waits for 4.
    for (auto it = results.find(uint32_t(report.next)); it != results.end();
         it = results.find(uint32_t(report.next))) {
        report.tell(it->second);
        results.erase(it);
    }
}

// The files of `work` converted by `jobs` worker processes, each taking the next file not
// taken yet; the results told in the order of the inputs.
void convert_in_workers(const run_options& o, const std::vector<size_t>& work,
                        std::vector<file_result>& all, unsigned jobs, reporter& report,
                        const std::vector<bool>& done_already) {
    // A shared mapping stays one object across fork. In ordinary memory each worker would count on
    // its own copy and convert the whole list.
    auto* next = static_cast<std::atomic<uint32_t>*>(mmap(nullptr, sizeof(std::atomic<uint32_t>),
                                                          PROT_READ | PROT_WRITE,
                                                          MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    if (next == MAP_FAILED) jobs = 1;
    std::map<uint32_t, file_result> results;
    // Refused inputs never go to a worker, so `results` has no entry for them and tell_in_order
    // stops at their index. This moves `next` over them using the texts already in `all`.
    auto told_already = [&] {
        while (report.next < all.size() && done_already[report.next])
            report.tell(all[report.next]);
    };
    if (jobs <= 1) {
        for (size_t index : work) {
            results[uint32_t(index)] = convert_file(o, o.files[index]);
            told_already();
            tell_in_order(results, report);
            told_already();
        }
        // Needed when `work` is empty: with every input refused the loop never runs, and the
        // refusals are told here.
        told_already();
        if (next != MAP_FAILED) munmap(next, sizeof *next);
        return;
    }
    // The counter must be set up before the first fork, as workers begin to draw from it at once.
    new (next) std::atomic<uint32_t>(0);
    // Text still buffered at a fork is copied into the child, and would appear twice if the child
    // flushed it.
    std::fflush(stdout);
    std::fflush(stderr);
    std::vector<int> pipes;
    std::vector<pid_t> workers;
    for (unsigned k = 0; k < jobs; ++k) {
        int fds[2];
        if (pipe(fds) != 0) break;
        pid_t pid = fork();
        if (pid < 0) {
            close(fds[0]);
            close(fds[1]);
            break;
        }
        if (pid == 0) {
            close(fds[0]);
            // The child inherits the parent's read ends of the earlier workers' pipes and has no
            // use for them.
            for (int fd : pipes)
                close(fd);
            // fetch_add returns the old value, so no two workers get the same `i`. It is a
            // position in `work`; the record carries work[i], the input's index, by which the
            // parent orders the results.
            for (uint32_t i = next->fetch_add(1); i < work.size(); i = next->fetch_add(1))
                send(fds[1], uint32_t(work[i]), convert_file(o, o.files[work[i]]));
            close(fds[1]);
            // _exit leaves out the exit handlers and stream flushing that belong to the parent.
            _exit(0);
        }
        // While the parent held this write end, read would never report the end of the pipe and
        // the loop below would not finish. Later children would inherit it as well.
        close(fds[1]);
        pipes.push_back(fds[0]);
        workers.push_back(pid);
    }
    std::vector<std::string> buffers(pipes.size());
    std::vector<bool> open(pipes.size(), true);
    size_t open_count = pipes.size();
    while (open_count > 0) {
        std::vector<pollfd> fds;
        std::vector<size_t> which;
        for (size_t k = 0; k < pipes.size(); ++k)
            if (open[k]) {
                fds.push_back({pipes[k], POLLIN, 0});
                which.push_back(k);
            }
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (size_t f = 0; f < fds.size(); ++f) {
            // A hang-up counts as readable: the read then returns what is left and finally 0,
            // which is what closes the pipe here.
            if (!(fds[f].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            size_t k = which[f];
            char chunk[65536];
            ssize_t n = read(pipes[k], chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                open[k] = false;
                --open_count;
                close(pipes[k]);
                continue;
            }
            buffers[k].append(chunk, size_t(n));
            receive(buffers[k], results);
        }
        told_already();
        tell_in_order(results, report);
        told_already();
    }
    for (pid_t pid : workers)
        waitpid(pid, nullptr, 0);
    // A file whose worker ended without an answer (killed) is told as not converted.
    for (size_t index : work)
        if (index >= report.next && !results.count(uint32_t(index))) {
            file_result lost;
            lost.err = std::string(prefix) + o.files[index] + ": the worker converting it ended\n";
            results[uint32_t(index)] = lost;
        }
    tell_in_order(results, report);
    told_already();
    munmap(next, sizeof *next);
}

} // namespace

int run_convert(const std::vector<std::string>& args, std::span<const uint8_t> mode_block) {
    std::string error;
    std::optional<run_options> parsed = parse(args, error);
    if (!parsed) {
        std::fprintf(stderr, "%s%s\n%s--help lists the host options.\n", prefix, error.c_str(),
                     prefix);
        return host::status_bad_option;
    }
    const run_options& o = *parsed;
    size_t n = o.files.size();
    std::vector<file_result> all(n);
    // Runs parallel to `o.files` and `all`, by input index; convert_in_workers takes it as the
    // list of results that are ready beforehand.
    std::vector<bool> refused(n, false);

    // Outputs refused by name before any file is read: one that is an input, one that two
    // inputs would both give, one that exists (without --force).
    if (!o.info) {
        // Filled for the whole list before any input is judged, so both sides of a clash are
        // refused, not just the later one.
        std::map<std::string, std::vector<size_t>> by_output;
        std::map<std::string, size_t> inputs;
        for (size_t i = 0; i < n; ++i)
            inputs.emplace(key_of(o.files[i]), i);
        for (size_t i = 0; i < n; ++i)
            by_output[key_of(output_of(o, o.files[i]))].push_back(i);
        for (size_t i = 0; i < n; ++i) {
            std::string output = output_of(o, o.files[i]);
            std::string key = key_of(output);
            std::string& err = all[i].err;
            // Holds even with --force: cat.png without an output option would be written over
            // itself.
            if (auto in = inputs.find(key); in != inputs.end()) {
                err = std::string(prefix) + o.files[i] + ": the output " + output +
                      " is the input " + o.files[in->second] + "; not converted\n";
            } else if (const std::vector<size_t>& same = by_output[key]; same.size() > 1) {
                // Names the other input of the clash: for cat.gif and cat.bmp each message points
                // to its counterpart.
                err = std::string(prefix) + o.files[i] + ": " + output +
                      " would also be the output of " + o.files[same[0] == i ? same[1] : same[0]] +
                      "; not converted\n";
            } else if (!o.frames) {
                // Left out for --frames, whose numbered names are known only as the images come;
                // convert_file checks those.
                may_write(o, output, err);
            }
            refused[i] = !err.empty();
        }
    }

    std::vector<size_t> work;
    for (size_t i = 0; i < n; ++i)
        if (!refused[i]) work.push_back(i);
    // sysconf gives -1 when the number is not known; the run then uses one job.
    unsigned jobs = o.jobs ? o.jobs : unsigned(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
    // More workers than files would find nothing to do. The inner floor keeps one job when `work`
    // is empty, which takes the path without forking.
    jobs = unsigned(std::min<size_t>(jobs, std::max<size_t>(work.size(), 1)));

    reporter report;
    report.terminal = n > 1 && isatty(STDERR_FILENO);
    report.total = n;
    report.names = &o.files;
    // Comes before the workers are forked, so that they inherit the machine setup it fills in.
    start_converter(mode_block);
    convert_in_workers(o, work, all, jobs, report, refused);
    report.finish();
    return report.failed == 0 ? 0 : status_not_all_converted;
}

} // namespace convert
