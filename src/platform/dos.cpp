// The stand-in DOS: int 21h's function table, the process (PSP, environment, DTA, end of
// process, EXEC of the command interpreter), vectors, version, date and time, memory blocks,
// and the default handlers of int 20h, 22h, 23h and 24h.
#include "platform/dos.h"
#include "platform/dos_internal.h"

#include "platform/clock.h"
#include "platform/memory.h"

#include <chrono>

namespace pc::dos {

namespace {

// PSP fields.
constexpr uint16_t psp_memory_top = 0x02;
constexpr uint16_t psp_terminate_vector = 0x0A;
constexpr uint16_t psp_break_vector = 0x0E;
constexpr uint16_t psp_critical_vector = 0x12;
constexpr uint16_t psp_parent = 0x16;
constexpr uint16_t psp_environment = 0x2C;
constexpr uint16_t psp_handle_count = 0x32;
constexpr uint16_t psp_handle_pointer = 0x34;
constexpr uint16_t psp_dos_call = 0x50;
constexpr uint16_t psp_first_fcb = 0x5C;
constexpr uint16_t psp_second_fcb = 0x6C;
constexpr uint16_t psp_tail = 0x80;
constexpr size_t tail_room = 126;

constexpr uint8_t critical_fail = 3;
constexpr uint8_t version_major = 5;
constexpr uint8_t boot_drive = 3; // C:

far_ptr dta;
// The program's own file where no drive reaches it: every letter is taken and none holds its
// folder.  DOS loaded the program from the path its environment names, so that path reads the
// file, as on the PC.
dos_path unreached_path;
std::string unreached_file;
bool break_checking = false; // BREAK=ON: Ctrl-C is looked for at every call
uint16_t child_return = 0;   // AH how the last child ended (0 normally), AL its return code

uint32_t psp_byte(uint16_t field) {
    return linear(psp_segment, field);
}

void put_far(uint32_t at, far_ptr p) {
    poke16(at, p.offset);
    poke16(at + 2, p.segment);
}

far_ptr get_far(uint32_t at) {
    return {peek16(at + 2), peek16(at)};
}

void write_environment(const machine_setup& setup) {
    std::string program = setup.program_file.empty() ? "" : dos_path_of_file(setup.program_file);
    unreached_file.clear();
    if (program.empty()) {
        const drive_state& d = drive_at(current_drive());
        program = std::string(1, char('A' + current_drive())) + ":\\" + folder_text(d.current);
        if (!d.current.empty()) program += '\\';
        program += "ZELK.EXE";
        if (!setup.program_file.empty() && parse_path(program, false, unreached_path) == 0)
            unreached_file = setup.program_file;
    }
    keep_drive_files(setup, program);
    std::string block;
    block += "COMSPEC=C:\\COMMAND.COM";
    block += '\0';
    block += "PATH=C:\\";
    block += '\0';
    block += '\0';
    block += '\x01';
    block += '\0';
    block += program;
    block += '\0';
    uint32_t at = linear(environment_segment, 0);
    fill_block(at, 0, environment_size);
    write_block(at, block.data(), std::min<size_t>(block.size(), environment_size - 1));
}

void write_psp(uint16_t memory_top) {
    fill_block(psp_byte(0), 0, 0x100);
    poke8(psp_byte(0), 0xCD); // INT 20h
    poke8(psp_byte(1), 0x20);
    poke16(psp_byte(psp_memory_top), memory_top);
    put_far(psp_byte(psp_terminate_vector), get_vector(0x22));
    put_far(psp_byte(psp_break_vector), get_vector(0x23));
    put_far(psp_byte(psp_critical_vector), get_vector(0x24));
    poke16(psp_byte(psp_parent), psp_segment);
    poke16(psp_byte(psp_environment), environment_segment);
    poke16(psp_byte(psp_handle_count), 20);
    put_far(psp_byte(psp_handle_pointer), {psp_segment, 0x18});
    poke8(psp_byte(psp_dos_call), 0xCD); // INT 21h, RETF
    poke8(psp_byte(psp_dos_call + 1), 0x21);
    poke8(psp_byte(psp_dos_call + 2), 0xCB);
    fill_block(psp_byte(psp_first_fcb + 1), ' ', 11);
    fill_block(psp_byte(psp_second_fcb + 1), ' ', 11);
    poke8(psp_byte(psp_tail + 1), 0x0D);
}

// 00h: end the program.
void terminate_program(regs&) {
    end_process(0);
}

// 1Ah: the DTA is DS:DX.
void set_dta(regs& r) {
    dta = {r.ds, r.dx};
}

// 2Fh: ES:BX = the DTA.
void get_dta(regs& r) {
    r.es = dta.segment;
    r.bx = dta.offset;
}

// 25h: vector AL = DS:DX.
void set_vector_function(regs& r) {
    set_vector(r.al(), {r.ds, r.dx});
}

// 35h: ES:BX = vector AL.
void get_vector_function(regs& r) {
    far_ptr v = get_vector(r.al());
    r.es = v.segment;
    r.bx = v.offset;
}

uint8_t from_bcd(uint8_t v) {
    return uint8_t((v >> 4) * 10 + (v & 0x0F));
}

// 2Ah: CX = year, DH = month, DL = day, AL = day of the week (0 Sunday), from the real-time
// clock (int 1Ah AH=04h); without one, the host's date.
void get_date(regs& r) {
    int year = 0;
    unsigned month = 0;
    unsigned day = 0;
    far_ptr rtc = get_vector(0x1A);
    regs clock;
    clock.set_ah(0x04);
    bool answered = routine_at(rtc);
    if (answered) call_far(rtc, clock);
    if (answered && !clock.carry() && clock.dh() != 0) {
        year = from_bcd(clock.ch()) * 100 + from_bcd(clock.cl());
        month = from_bcd(clock.dh());
        day = from_bcd(clock.dl());
    } else {
        time_t now = std::time(nullptr);
        tm local{};
        localtime_r(&now, &local);
        year = local.tm_year + 1900;
        month = unsigned(local.tm_mon + 1);
        day = unsigned(local.tm_mday);
    }
    std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(month),
                                     std::chrono::day(day)};
    r.cx = uint16_t(year);
    r.set_dh(uint8_t(month));
    r.set_dl(uint8_t(day));
    r.set_al(uint8_t(std::chrono::weekday(std::chrono::sys_days(date)).c_encoding()));
}

// 2Ch: CH = hours, CL = minutes, DH = seconds, DL = hundredths, from the BIOS tick count.
void get_time(regs& r) {
    uint64_t hundredths = uint64_t(bios_ticks()) * 65536 * 100 / pit_hz;
    r.set_ch(uint8_t(hundredths / 360000 % 24));
    r.set_cl(uint8_t(hundredths / 6000 % 60));
    r.set_dh(uint8_t(hundredths / 100 % 60));
    r.set_dl(uint8_t(hundredths % 100));
}

// 30h: AL.AH = 5.00, BH = FFh (MS-DOS), BL:CX = 0 (no serial number).
void get_version(regs& r) {
    r.ax = version_major;
    r.bx = 0xFF00;
    r.cx = 0;
}

// 33h: AL=00h DL = Ctrl-C checking; 01h set it from DL; 02h exchange it with DL; 05h DL = the
// boot drive (1 = A); 06h BL.BH = the true version, DL the revision, DH the flags.
void break_state(regs& r) {
    switch (r.al()) {
    case 0x00: r.set_dl(break_checking ? 1 : 0); return;
    case 0x01: break_checking = r.dl() & 1; return;
    case 0x02: {
        bool was = break_checking;
        break_checking = r.dl() & 1;
        r.set_dl(was ? 1 : 0);
        return;
    }
    case 0x05: r.set_dl(boot_drive); return;
    case 0x06:
        r.bx = version_major;
        r.dx = 0;
        return;
    default: r.set_al(0xFF);
    }
}

// 37h: AL=00h DL = the switch character; setting it (01h) is not followed.
void switch_char(regs& r) {
    if (r.al() > 1) return r.set_al(0xFF);
    if (r.al() == 0) r.set_dl(uint8_t(switch_character));
    r.set_al(0);
}

void fail_memory(regs& r, const arena_answer& answer) {
    fail(r, answer.error);
    if (answer.error == dos_error_no_memory) r.bx = answer.largest;
}

// 48h: allocate BX paragraphs: AX = the block's segment; error 8 with BX = the largest block.
void allocate_memory(regs& r) {
    arena_answer answer = arena_allocate(r.bx);
    if (answer.error) return fail_memory(r, answer);
    r.ax = answer.segment;
}

// 49h: free the block ES.
void free_memory(regs& r) {
    if (arena_answer answer = arena_free(r.es); answer.error) fail(r, answer.error);
}

// 4Ah: resize the block ES to BX paragraphs; error 8 with BX = the most it can have.
void resize_memory(regs& r) {
    if (arena_answer answer = arena_resize(r.es, r.bx); answer.error) fail_memory(r, answer);
}

// 4B00h: load and run DS:DX with the parameter block ES:BX (environment segment, command
// tail, two FCBs).  The command interpreter is the one program there is.
void execute(regs& r) {
    if (r.al() != 0) return fail(r, error_invalid_function);
    dos_path program;
    if (uint16_t error = read_path(r.ds, r.dx, false, program)) return fail(r, error);
    if (!is_command_interpreter(program)) return fail(r, error_file_not_found);
    far_ptr tail = get_far(linear(r.es, uint16_t(r.bx + 2)));
    uint32_t at = linear(tail.segment, tail.offset);
    std::string text(std::min<size_t>(peek8(at), tail_room + 1), '\0');
    read_block(at + 1, text.data(), text.size());
    if (size_t end = text.find('\r'); end != std::string::npos) text.resize(end);
    child_return = run_command_interpreter(text);
    forget_read_ahead(); // the command may have changed files
}

// 4Ch: end the program with return code AL.
void end_program(regs& r) {
    end_process(r.al());
}

// 4Dh: AX = how the last child ended and its return code; a second call gives 0.
void return_code(regs& r) {
    r.ax = child_return;
    child_return = 0;
}

// 51h and 62h: BX = the PSP of the process.
void get_psp(regs& r) {
    r.bx = psp_segment;
}

using service = void (*)(regs&);

struct function_row {
    uint8_t number;
    service run;
};

constexpr function_row int21_functions[] = {
    {0x00, terminate_program}, {0x01, read_char_echo},
    {0x02, display_char},      {0x06, direct_console},
    {0x07, direct_input},      {0x08, read_char},
    {0x09, print_string},      {0x0A, buffered_input},
    {0x0B, input_status},      {0x0C, flush_and_read},
    {0x0E, select_disk},       {0x19, current_disk},
    {0x1A, set_dta},           {0x25, set_vector_function},
    {0x2A, get_date},          {0x2C, get_time},
    {0x2F, get_dta},           {0x30, get_version},
    {0x33, break_state},       {0x35, get_vector_function},
    {0x36, free_space},        {0x37, switch_char},
    {0x39, make_directory},    {0x3A, remove_directory},
    {0x3B, change_directory},  {0x3C, create_handle},
    {0x3D, open_handle},       {0x3E, close_handle},
    {0x3F, read_handle},       {0x40, write_handle},
    {0x41, delete_file},       {0x42, seek_handle},
    {0x43, file_attributes},   {0x44, device_control},
    {0x47, current_directory}, {0x48, allocate_memory},
    {0x49, free_memory},       {0x4A, resize_memory},
    {0x4B, execute},           {0x4C, end_program},
    {0x4D, return_code},       {0x4E, find_first},
    {0x4F, find_next},         {0x51, get_psp},
    {0x56, rename_file},       {0x57, file_date_time},
    {0x62, get_psp},
};

const std::array<service, 256>& function_table() {
    static const std::array<service, 256> table = [] {
        std::array<service, 256> t{};
        for (const function_row& row : int21_functions)
            t[row.number] = row.run;
        return t;
    }();
    return table;
}

// Int 21h: AH selects the function; failures set carry with the error code in AX.
void int21(regs& r) {
    if (break_checking) poll_break(r);
    service run = function_table()[r.ah()];
    if (!run) return fail(r, error_invalid_function);
    r.set_carry(false);
    run(r);
}

} // namespace

std::string unreached_program_file(const dos_path& path) {
    if (unreached_file.empty() || path.drive != unreached_path.drive ||
        path.folders != unreached_path.folders || !path.has_name ||
        path.name != unreached_path.name)
        return {};
    return unreached_file;
}

void reset(const machine_setup& setup) {
    reset_searches();
    forget_aliases();
    reset_console();
    reset_drives(setup);

    // Int 20h ends the program; int 22h is where an ended process goes, back to the host.
    far_ptr end = install_routine([](regs&) { end_process(0); });
    set_vector(0x20, end);
    set_vector(0x21, install_routine(int21));
    set_vector(0x22, end);
    set_vector(0x23, install_routine([](regs&) { end_process(0); }));
    set_vector(0x24, install_routine([](regs& r) { r.set_al(critical_fail); }));

    const machine_profile& profile = setup.profile ? *setup.profile : current_profile();
    write_environment(setup);
    write_psp(profile.arena_end_segment);
    reset_files();
    dta = {psp_segment, psp_tail};
    break_checking = false;
    child_return = 0;
}

void stop() {
    reset_searches();
}

void set_command_line(std::span<const std::string> arguments) {
    std::string tail;
    for (const std::string& argument : arguments)
        tail += " " + argument;
    tail.resize(std::min(tail.size(), tail_room));
    poke8(psp_byte(psp_tail), uint8_t(tail.size()));
    write_block(psp_byte(psp_tail + 1), tail.data(), tail.size());
    poke8(psp_byte(psp_tail + 1 + uint16_t(tail.size())), 0x0D);
}

far_ptr disk_transfer_area() {
    return dta;
}

void end_process(uint8_t code) {
    close_process_files();
    set_vector(0x22, get_far(psp_byte(psp_terminate_vector)));
    set_vector(0x23, get_far(psp_byte(psp_break_vector)));
    set_vector(0x24, get_far(psp_byte(psp_critical_vector)));
    throw process_exit{code};
}

} // namespace pc::dos
