// Short tones and spoken words for the check-in screens. A device without audio or speech
// simply stays silent: a greeting must never stop a check-in.

/** The parts of `window` that sound needs; absent on some devices and in tests. */
export interface SoundHost {
  AudioContext?: new () => AudioContext;
  webkitAudioContext?: new () => AudioContext;
  speechSynthesis?: SpeechSynthesis;
  SpeechSynthesisUtterance?: new (text: string) => SpeechSynthesisUtterance;
}

const defaultHost = (): SoundHost => (typeof window === "undefined" ? {} : (window as unknown as SoundHost));

export interface Tone {
  frequency: number;
  type?: OscillatorType;
  /** Starting gain, falling exponentially to `endGain` over `seconds`. */
  gain: number;
  endGain: number;
  seconds: number;
}

export function playTone(tone: Tone, host: SoundHost = defaultHost()): void {
  const Context = host.AudioContext ?? host.webkitAudioContext;
  if (!Context) return;
  let context: AudioContext | null = null;
  try {
    context = new Context();
    const oscillator = context.createOscillator();
    const volume = context.createGain();
    const start = context.currentTime;
    if (tone.type) oscillator.type = tone.type;
    oscillator.frequency.value = tone.frequency;
    volume.gain.setValueAtTime(tone.gain, start);
    volume.gain.exponentialRampToValueAtTime(tone.endGain, start + tone.seconds);
    oscillator.connect(volume);
    volume.connect(context.destination);
    const opened = context;
    // Browsers allow only a few open audio contexts, so each tone closes its own.
    oscillator.onended = () => {
      void opened.close().catch(() => undefined);
    };
    oscillator.start(start);
    oscillator.stop(start + tone.seconds);
  } catch {
    if (context) void context.close().catch(() => undefined);
  }
}

export interface SpeechChoice {
  /** The language the utterance is marked with, e.g. "en-US" or "ar-SA". */
  lang: string;
  /** The language code an installed voice must start with; null keeps the browser's default voice. */
  voicePrefix: string | null;
}

export function cancelSpeech(host: SoundHost = defaultHost()): void {
  try {
    host.speechSynthesis?.cancel();
  } catch {
    // Nothing to stop.
  }
}

export function speak(text: string, choice: SpeechChoice, host: SoundHost = defaultHost()): void {
  const synth = host.speechSynthesis;
  const Utterance = host.SpeechSynthesisUtterance;
  if (!synth || !Utterance || !text) return;
  try {
    synth.cancel();
    const utterance = new Utterance(text);
    utterance.lang = choice.lang;
    const prefix = choice.voicePrefix;
    if (prefix) {
      const voice = synth.getVoices().find((candidate) => (candidate.lang ?? "").toLowerCase().startsWith(prefix));
      if (voice) utterance.voice = voice;
    }
    synth.speak(utterance);
  } catch {
    // A voice that fails must never stop the next card.
  }
}
