// Every command name a game may use, with its family: names not registered yet stop with a
// message that names the family, instead of the plain "unknown command" error.
#include <string>
#include <unordered_map>

#include "script/dispatch.h"

namespace {

// name is the family label named in the stop message; commands holds that family's command names
// separated by single spaces.
struct Family {
    const char* name;
    const char* commands;
};

// Order matters: when a name is listed in two families, the catalogue keeps the earlier family
// because emplace never replaces an existing key.
constexpr Family families[] = {
    {"ウィンドウとメニュー",
     "caption resetmenu insertmenu deletemenu killmenu getwindowsize isfull menu_full "
     "menu_click_page menu_automode menu_dwavvol menu_click_def menu_cd_on menu_end menu_cd_off "
     "menu_window minimizewindow"},
    {"ラベル",
     "labelexist"},
    {"変数とエイリアス",
     "dim intlimit stralias numalias"},
    {"実行制御",
     "definereset mode_ext zenkakko pagetag game swf"},
    {"制御構文",
     "getparam end tablegoto jumpf jumpb goto skip gosub for next break texec noreturn return "
     "notif if rgosub textgosub pretextgosub loadgosub defsub reset"},
    {"値と文字列とファイル",
     "gettag getversion winexec filecreate fileremove date time split splitnum movl mov mov5 "
     "mov6 mov7 mov8 mov9 mov10 mov4 mov3 rnd sin cos tan rnd2 getreg getini itoa2 itoa atoi "
     "add sub inc dec shell mul div mod len mid cmp testfunc mesbox yesnobox okcancelbox "
     "csvopen csvclose csvread csveof csvwrite readfile versionstr fileexist"},
    {"文章表示",
     "rubyoff rubyon rubyon2 linkcolor setcolor textcolor english addkinsoku setkinsoku "
     "linepage linepage2 defaultspeed settextspeed clickstr locate puttext br ispage textclear "
     "textspeed textspeeddefault getcursorpos getnextline gettext kinsoku texthide textshow "
     "indent"},
    {"文章ウィンドウ",
     "mojitype shadedistance windowchip btnnowindowerase defaultfont tateyoko textoff texton "
     "textmode erasetextwindow setfont font setwindow setwindow3 setwindow2"},
    {"選択肢と入力",
     "selectcolor menuselectcolor selectvoice menuselectvoice textfield inputstr input inputnum "
     "select cselgoto csel getcselnum selgosub selnum getcselstr cselbtn nextcsel"},
    {"回想",
     "maxkaisoupage lookbacksp lookbackbutton lookbackcolor lookbackvoice rlookback lookbackon "
     "lookbackoff textcommit checkpage getlog gettaglog getlogtext lookbackflush"},
    {"既読とスキップとオート",
     "automode_time automode_time2 kidokumode automode clickskippage kidokuskip skipoff isskip"},
    {"画像読み込み",
     "noloaderror jpegmode transmode"},
    {"背景と立ち絵",
     "windowback noteraseman mode_selo bgalia humanz underline humanpos bg ld cl repaint "
     "humanorder print"},
    {"スプライト",
     "spfont getspmode getspsize sp_rgb_gradation lsph lsph2 logsp logsp2 strsph strsp logsph "
     "logsph2 lsp lsp2add lsph2add lsp2 spstr csp csp2 allsphide allspresume allsp2hide "
     "allsp2resume sphide spresume vsp vsp2 cell msp amsp msp2 amsp2 spreload"},
    {"画面効果",
     "seteffectspeed geteffectspeed windoweffect effectblank effect effectcut"},
    {"描画",
     "bw2a bw2a2 bw2a3 bmpcut mousecursor font2bmp chainbmp convgif createdummy quake yugami "
     "flushout quakex quakey getscreenshot savescreenshot savescreenshot2 deletescreenshot "
     "monocro nega panoramatest ofscpy ofscopy drawclear drawfill drawbg drawbg2 bgcopy bgcpy "
     "drawsp drawsp2 drawsp3 drawtext draw blt barclear prnumclear bar prnum"},
    {"クリック待ちとトラップ",
     "usewheel useescspc ctrlalt autoclick lr_trap r_trap lr_trap2 trap2 timertrap trap "
     "setcursor abssetcursor delay spwait wait resettimer waittimer getjoypad gettimer "
     "movemousecursor click lrclick clickclear lr_trap_value clickpos getmousepos"},
    {"ボタン",
     "transbtn textbtnstart mode_kiven maskbtn btncancel getmouseover btndef btn spbtn2 spbtn "
     "cellcheckspbtn existspbtn delbtn exbtn_d btnarea btndown btn0down spclclk getpageup "
     "getskipoff getinsert getzxc getpage getcursor getfunction gettab getenter escoutcursor "
     "exbtn textexbtn cellcheckexbtn isdown btnwait btntime btntimer btntime2 btnwait2 "
     "getbtntimer textbtnwait selectbtnwait tbtnwait tal textbtnoff gettextbtnstr erasetextbtn"},
    {"アーカイブ",
     "addkpadir kpa kp2 kp3 kpadir"},
    {"音楽と効果音",
     "mp3fadeout bgmfadeout mp3fadein bgmfadein cdfadeout bgmdownmode getcdvol setcdvol "
     "setcdrestorevol resetcdrestorevol restorecdvol mode_wave_demo delbgmvol chkcdfile "
     "chkcdfile_ex defmp3vol defbgmvol soundpressplgin mp3vol bgmvol getmp3vol getbgmvol mp3 "
     "bgmonce mp3save bgmsave mp3loop bgm loopbgm loopbgmstop play playonce stop mp3stop "
     "bgmstop playstop"},
    {"音声チャンネル",
     "nodv defvoicevol defsevol dsound clickvoice getvoicevol getsevol chvol voicevol sevol "
     "voltest wave dwave dwaveload dwaveplay dwaveplayloop dwaveloop dwavestop wavestop "
     "waveloop"},
    {"動画",
     "mpegplay movie mpegplay2 avi"},
    {"セーブ",
     "getsavestr savetime savetime2 savenumber errorsave savedir savename savegame savegame2 "
     "loadgame savefileexist saveon saveoff"},
    {"グローバル変数とログ",
     "filelog labellog globalon"},
    {"システムメニュー",
     "roff rmenu menusetwindow rmode systemcall"},
    {"プラグイン",
     "exec_dll dllfont setlayer spi arc getret layermessage"},
    {"デバッグ",
     "grptest debuglog createdebugwindow chkdbg"},
};

// Built once, on the first call, as a function-local static; its values point at the string
// literals above, so they stay valid for the whole run.
const std::unordered_map<std::string, const char*>& catalogue() {
    static const std::unordered_map<std::string, const char*> table = [] {
        std::unordered_map<std::string, const char*> t;
        for (const Family& f : families) {
            std::string all = f.commands;
            size_t pos = 0;
            // Each pass takes the text up to the next space and then skips that space. For "kpa
            // kp2" pos 0 finds the space at 3 and yields "kpa", pos 4 finds none and yields "kp2",
            // and pos 8 ends the loop. Two spaces in a row would add an empty name.
            while (pos < all.size()) {
                size_t end = all.find(' ', pos);
                if (end == std::string::npos) end = all.size();
                // A duplicate name leaves the first family it was met in.
                t.emplace(all.substr(pos, end - pos), f.name);
                pos = end + 1;
            }
        }
        return t;
    }();
    return table;
}

}  // namespace

// Returns the family label for a name in the catalogue, or null for any name it does not list, so
// the caller can fall back to the plain error.
const char* catalogueFamily(std::string_view name) {
    // The view is copied into a string because the map is keyed by std::string; the second
    // catalogue() call only returns the table already built.
    auto it = catalogue().find(std::string(name));
    return it == catalogue().end() ? nullptr : it->second;
}
