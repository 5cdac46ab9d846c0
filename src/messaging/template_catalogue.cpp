/*
 * Holds the shipped message templates in Arabic and English, and divides them into four seed
 * versions. The texts sit in one constant array in release order, and each version is a span over
 * a neighbouring part of it, so nothing is copied. One accessor gives the whole list, which suits
 * work that does not care about versions; the other gives the versions with their slices. The
 * order of the array therefore carries meaning: a template belongs to a version by its position
 * alone, not by a mark of its own.
 */
#include "messaging/template_catalogue.hpp"

#include <array>

namespace zarvo {

namespace {

// Each entry: category, Arabic title, Arabic body, English title, English body. The two bodies
// of an entry hold the same placeholders, which the page fills per member. A shipped text is
// recognised on a change of language only while it is exactly as written here, so changing a
// text below leaves rows seeded with the old text untranslated.
constexpr std::array<SystemTemplate, 47> catalogue{{
    // ---- Seed version 1: the templates of the first release ----
    {"renewal",
     "تذكير قبل انتهاء الاشتراك",
     "أهلاً يا {first_name} 👋\n"
     "اشتراكك في *{zarvo_name}* هينتهي يوم *{end_date}* — فاضل *{days_left} يوم* بس.\n"
     "جدد من دلوقتي عشان تمرينك ما يقفش 💪",
     "Reminder before the subscription ends",
     "Hi {first_name} 👋\n"
     "Your subscription at *{zarvo_name}* ends on *{end_date}* — only *{days_left} days* left.\n"
     "Renew now so your training doesn't stop 💪"},
    {"renewal",
     "اشتراكك ينتهي اليوم",
     "يا {first_name} ⏰\n"
     "اشتراكك في *{zarvo_name}* بينتهي *النهارده*.\n"
     "جدد النهارده وكمّل من غير ما توقف — مستنيينك 💪",
     "Your subscription ends today",
     "{first_name} ⏰\n"
     "Your subscription at *{zarvo_name}* ends *today*.\n"
     "Renew today and keep going without a break — we're waiting for you 💪"},
    {"expired",
     "الاشتراك انتهى — ارجع لنا",
     "يا {first_name} وحشتنا 💙\n"
     "اشتراكك انتهى يوم *{end_date}*.\n"
     "ارجع كمّل من مكان ما وقفت — احنا مستنيينك 🙌",
     "Subscription ended — come back to us",
     "{first_name}, we miss you 💙\n"
     "Your subscription ended on *{end_date}*.\n"
     "Come back and pick up where you left off — we're here for you 🙌"},
    {"expired",
     "عرض عودة خاص",
     "أهلاً يا {first_name} 🎁\n"
     "عندنا لك *عرض عودة خاص* في *{zarvo_name}*.\n"
     "جدد الأسبوع ده وخد أحسن سعر — كلّمنا وهنقولك التفاصيل 😉",
     "Special comeback offer",
     "Hi {first_name} 🎁\n"
     "We have a *special comeback offer* for you at *{zarvo_name}*.\n"
     "Renew this week at our best price — message us for the details 😉"},
    {"welcome",
     "ترحيب بعضو جديد",
     "أهلاً بيك في *{zarvo_name}* 🎉\n"
     "يا {first_name} نورتنا وفرحانين إنك معانا!\n"
     "باقتك: *{package}*\n"
     "من *{start_date}* لحد *{end_date}*\n"
     "أي سؤال احنا موجودين دايماً 💪",
     "Welcome a new member",
     "Welcome to *{zarvo_name}* 🎉\n"
     "Hi {first_name}, we're so happy to have you with us!\n"
     "Your package: *{package}*\n"
     "From *{start_date}* to *{end_date}*\n"
     "Any question, we're always here 💪"},
    {"welcome",
     "نصايح أول أسبوع",
     "يا {first_name} شوية نصايح لأول أسبوع 🌟\n"
     "1. ابدأ بأوزان خفيفة وركّز على الأداء الصح\n"
     "2. اشرب ميه كتير قبل وبعد التمرين\n"
     "3. نام كويس — العضلات بتكبر وانت مرتاح\n"
     "4. ما تترددش تسأل أي كوتش 🙌",
     "First-week tips",
     "{first_name}, a few tips for your first week 🌟\n"
     "1. Start light and focus on correct form\n"
     "2. Drink plenty of water before and after training\n"
     "3. Sleep well — muscles grow while you rest\n"
     "4. Don't hesitate to ask any trainer 🙌"},
    {"debt",
     "تذكير بمبلغ متبقي",
     "أهلاً يا {first_name} 🌷\n"
     "حابين نفكّرك بلطف إن فيه مبلغ متبقي *{remaining} {currency}* على اشتراكك.\n"
     "تقدر تسدده في أي زيارة جاية. شكراً لتعاونك 🙏",
     "Balance due reminder",
     "Hi {first_name} 🌷\n"
     "A gentle reminder that there's a remaining balance of *{remaining} {currency}* on your subscription.\n"
     "You can pay it on any upcoming visit. Thanks for your cooperation 🙏"},
    {"absence",
     "وحشتنا — غياب",
     "يا {first_name} وحشتنا 👀\n"
     "بقالنا كام يوم ما شوفناكش في الجيم.\n"
     "اشتراكك لسه شغال لحد *{end_date}* — ما تضيعهوش 💪",
     "We miss you — absence",
     "{first_name}, we miss you 👀\n"
     "We haven't seen you at the gym for a few days.\n"
     "Your subscription runs until *{end_date}* — don't let it go to waste 💪"},
    {"absence",
     "تحدي العودة 7 أيام",
     "يا {first_name} جاهز للتحدي؟ 🔥\n"
     "*تحدي العودة 7 أيام*: تعالى 4 مرات في الـ 7 أيام الجايين.\n"
     "خطوة صغيرة ترجّعلك الحماس كله 💪",
     "7-day comeback challenge",
     "{first_name}, ready for a challenge? 🔥\n"
     "*7-day comeback challenge*: come in 4 times in the next 7 days.\n"
     "Small steps bring back big momentum 💪"},
    {"birthday",
     "تهنئة عيد ميلاد",
     "كل سنة وانت طيب يا {first_name}! 🎂🎉\n"
     "كل عيلة *{zarvo_name}* بتتمنالك سنة مليانة صحة وقوة.\n"
     "مستنيينك في زيارتك الجاية بمفاجأة صغيرة 🎁",
     "Birthday greeting",
     "Happy birthday {first_name}! 🎂🎉\n"
     "The whole *{zarvo_name}* family wishes you a year full of health and strength.\n"
     "A little surprise is waiting for you on your next visit 🎁"},
    {"milestone",
     "تهنئة على الالتزام",
     "برافو يا {first_name}! 🏆\n"
     "وصلت لـ *{visits} زيارة* — ده التزام بجد.\n"
     "كمّل كده والنتيجة جاية في السكة 💪",
     "Congrats on your commitment",
     "Well done {first_name}! 🏆\n"
     "You've reached *{visits} visits* — that's real commitment.\n"
     "Keep it up, the results are on their way 💪"},
    {"milestone",
     "نقاط الولاء",
     "أهلاً يا {first_name} ⭐\n"
     "عندك *{points} نقطة ولاء* في حسابك.\n"
     "استخدمهم في مشترياتك أو تجديدك الجاي 🎁",
     "Loyalty points",
     "Hi {first_name} ⭐\n"
     "You have *{points} loyalty points* in your account.\n"
     "Use them on your next purchase or renewal 🎁"},
    {"offers",
     "عرض جديد",
     "جديد في *{zarvo_name}* 🎁\n"
     "يا {first_name} عندنا عرض جديد مش هتحب تفوّته.\n"
     "عدّي علينا أو رد على الرسالة دي وهنقولك التفاصيل 😉",
     "New offer",
     "New at *{zarvo_name}* 🎁\n"
     "{first_name}, we have a new offer you won't want to miss.\n"
     "Drop by or reply to this message for the details 😉"},
    {"offers",
     "هات صاحبك",
     "يا {first_name} التمرين أحلى مع صاحبك 🤝\n"
     "هات صاحبك يجرب معاك حصة ببلاش.\n"
     "بس قولنا اسمه قبل ما تيجوا 💪",
     "Bring a friend",
     "{first_name}, training is better together 🤝\n"
     "Bring a friend for a free trial session with you.\n"
     "Just tell us their name before you come 💪"},
    {"announcement",
     "تغيير مواعيد",
     "📢 إعلان من *{zarvo_name}*\n"
     "مواعيد الصالة هتتغير.\n"
     "عشان تعرف المواعيد الجديدة أو لأي استفسار كلّمنا على {zarvo_phone} 🙏",
     "Change of hours",
     "📢 Announcement from *{zarvo_name}*\n"
     "Our opening hours are changing.\n"
     "For the new hours or any question, call us on {zarvo_phone} 🙏"},
    {"announcement",
     "إجازة رسمية",
     "أهلاً يا {first_name} 📢\n"
     "بمناسبة *الإجازة الرسمية* الصالة هتشتغل بمواعيد الإجازة.\n"
     "إجازة سعيدة ونشوفك بعدها على طول 🌟",
     "Public holiday",
     "Hi {first_name} 📢\n"
     "The gym keeps holiday hours during the *public holiday*.\n"
     "Enjoy the holiday, and see you right after 🌟"},
    {"workout",
     "تمرين الجسم كامل (مبتدئ)",
     "يا {first_name} ده تمرين الجسم كامل بتاعك 🏋️\n"
     "*3 أيام في الأسبوع ويوم راحة بين كل يومين*\n"
     "1. سكوات — 3 × 12\n"
     "2. تشست برس — 3 × 12\n"
     "3. سحب عالي — 3 × 12\n"
     "4. ضغط أكتاف — 3 × 10\n"
     "5. بلانك — 3 × 30 ثانية\n"
     "ارتاح 60–90 ثانية بين كل مجموعة 💪",
     "Full-body workout (beginner)",
     "{first_name}, your full-body workout 🏋️\n"
     "*3 days a week, with a rest day in between*\n"
     "1. Squat — 3 × 12\n"
     "2. Chest press — 3 × 12\n"
     "3. Lat pulldown — 3 × 12\n"
     "4. Shoulder press — 3 × 10\n"
     "5. Plank — 3 × 30 seconds\n"
     "Rest 60–90 seconds between sets 💪"},
    {"workout",
     "برنامج تقسيم 4 أيام (متوسط)",
     "يا {first_name} ده برنامج التقسيم 4 أيام 🏋️\n"
     "*اليوم 1:* صدر وتراي\n"
     "*اليوم 2:* ضهر وباي\n"
     "*اليوم 3:* راحة أو كارديو خفيف\n"
     "*اليوم 4:* رجل\n"
     "*اليوم 5:* أكتاف وبطن\n"
     "4 تمارين لكل عضلة، 3–4 مجموعات من 8–12 عدة 💪",
     "4-day split program (intermediate)",
     "{first_name}, your 4-day split 🏋️\n"
     "*Day 1:* chest & triceps\n"
     "*Day 2:* back & biceps\n"
     "*Day 3:* rest or light cardio\n"
     "*Day 4:* legs\n"
     "*Day 5:* shoulders & abs\n"
     "4 exercises per muscle, 3–4 sets of 8–12 reps 💪"},
    {"workout",
     "برنامج Push / Pull / Legs (متقدم)",
     "يا {first_name} ده برنامج Push / Pull / Legs 🔥\n"
     "*دفع:* بنش برس، ضغط أكتاف، ديبس، تراي\n"
     "*سحب:* ديدليفت، عقلة، تجديف، باي\n"
     "*رجل:* سكوات، ليج برس، لانجز، سمانة\n"
     "كرر الدورة مرتين في الأسبوع مع يوم راحة\n"
     "زوّد الوزن شوية كل أسبوع وسجّل أرقامك 📈",
     "Push / Pull / Legs program (advanced)",
     "{first_name}, your Push / Pull / Legs program 🔥\n"
     "*Push:* bench press, shoulder press, dips, triceps\n"
     "*Pull:* deadlift, pull-ups, rows, biceps\n"
     "*Legs:* squat, leg press, lunges, calves\n"
     "Run the cycle twice a week with one rest day\n"
     "Add a little weight every week and log your lifts 📈"},
    {"workout",
     "كارديو حرق دهون",
     "كارديو حرق الدهون 🔥\n"
     "1. إحماء: 5 دقايق مشي سريع\n"
     "2. إنترفال: 30 ثانية سريع / 60 ثانية بطيء × 10\n"
     "3. عجلة: 10 دقايق على سرعة ثابتة\n"
     "4. تهدئة: 5 دقايق مشي وإطالة\n"
     "من 3 لـ 4 مرات في الأسبوع واشرب ميه كتير 💧",
     "Fat-burning cardio",
     "Fat-burning cardio 🔥\n"
     "1. Warm-up: 5 minutes of brisk walking\n"
     "2. Intervals: 30 seconds fast / 60 seconds slow × 10\n"
     "3. Bike: 10 minutes at a steady pace\n"
     "4. Cool-down: 5 minutes of walking and stretching\n"
     "3 to 4 times a week, and drink plenty of water 💧"},
    {"workout",
     "تمارين البيت بدون أدوات",
     "يا {first_name} تمرين في البيت من غير أدوات 🏠\n"
     "1. سكوات — 3 × 15\n"
     "2. ضغط — 3 × 10\n"
     "3. لانجز — 3 × 12 لكل رجل\n"
     "4. رفع الحوض — 3 × 15\n"
     "5. بلانك — 3 × 30 ثانية\n"
     "6. جامبينج جاكس — 3 × 30 ثانية\n"
     "كرر الدايرة 3 مرات 💪",
     "Home workout, no equipment",
     "{first_name}, a home workout with no equipment 🏠\n"
     "1. Squats — 3 × 15\n"
     "2. Push-ups — 3 × 10\n"
     "3. Lunges — 3 × 12 each leg\n"
     "4. Glute bridge — 3 × 15\n"
     "5. Plank — 3 × 30 seconds\n"
     "6. Jumping jacks — 3 × 30 seconds\n"
     "Repeat the circuit 3 times 💪"},
    {"workout",
     "إطالة وتعافي",
     "إطالة وتعافي 🧘\n"
     "1. الرقبة والأكتاف — 30 ثانية لكل ناحية\n"
     "2. الصدر على الحيطة — 30 ثانية\n"
     "3. العضلة الخلفية للفخذ — 30 ثانية لكل رجل\n"
     "4. العضلة الأمامية للفخذ — 30 ثانية لكل رجل\n"
     "5. وضعية الطفل — دقيقة\n"
     "خد نفسك بهدوء وما تشدش لحد ما توجعك 🙏",
     "Stretching & recovery",
     "Stretching & recovery 🧘\n"
     "1. Neck and shoulders — 30 seconds each side\n"
     "2. Chest against a wall — 30 seconds\n"
     "3. Hamstrings — 30 seconds each leg\n"
     "4. Quads — 30 seconds each leg\n"
     "5. Child's pose — 1 minute\n"
     "Breathe slowly and never stretch into pain 🙏"},
    {"nutrition",
     "نصائح تغذية لخسارة الوزن",
     "يا {first_name} نصايح أكل لخسارة الوزن 🥗\n"
     "1. كُل أقل شوية من اللي بتحرقه — من غير رجيم قاسي\n"
     "2. بروتين في كل وجبة بيشبّعك\n"
     "3. نص طبقك خضار\n"
     "4. قلل المشروبات والعصاير المسكّرة\n"
     "5. اشرب 2–3 لتر ميه في اليوم\n"
     "6. نام 7–8 ساعات\n"
     "الاستمرار أهم من السرعة 💪",
     "Nutrition tips for weight loss",
     "{first_name}, nutrition tips for weight loss 🥗\n"
     "1. Eat a little less than you burn — no crash diets\n"
     "2. Protein at every meal keeps you full\n"
     "3. Fill half your plate with vegetables\n"
     "4. Cut down on sugary drinks and juices\n"
     "5. Drink 2–3 litres of water a day\n"
     "6. Sleep 7–8 hours\n"
     "Steady beats fast 💪"},
    {"nutrition",
     "نصائح تغذية لزيادة العضل",
     "يا {first_name} نصايح أكل لزيادة العضل 💪\n"
     "1. كُل أكتر شوية من اللي بتحرقه\n"
     "2. بروتين: حوالي 1.6–2 جرام لكل كيلو من وزنك\n"
     "3. كربوهيدرات كويسة حوالين التمرين: رز، شوفان، بطاطس\n"
     "4. دهون صحية: مكسرات، زيت زيتون، بيض\n"
     "5. 4–5 وجبات متوزعة على اليوم\n"
     "النوم جزء من البرنامج 😴",
     "Nutrition tips for muscle gain",
     "{first_name}, nutrition tips for muscle gain 💪\n"
     "1. Eat a little more than you burn\n"
     "2. Protein: about 1.6–2 g per kilo of body weight\n"
     "3. Good carbs around training: rice, oats, potatoes\n"
     "4. Healthy fats: nuts, olive oil, eggs\n"
     "5. 4–5 meals spread over the day\n"
     "Sleep is part of the program 😴"},
    {"nutrition",
     "يوم أكل نموذجي",
     "يوم أكل نموذجي 🍽️\n"
     "*الفطار:* 3 بيضات وشوفان وفاكهة\n"
     "*سناك:* زبادي وحفنة مكسرات\n"
     "*الغدا:* فراخ مشوية ورز وسلطة\n"
     "*قبل التمرين:* موزة أو بلحة مع قهوة\n"
     "*العشا:* تونة أو جبنة قريش مع خضار\n"
     "وميه طول اليوم 💧",
     "A sample day of eating",
     "A sample day of eating 🍽️\n"
     "*Breakfast:* 3 eggs, oats and a piece of fruit\n"
     "*Snack:* yoghurt with a handful of nuts\n"
     "*Lunch:* grilled chicken, rice and salad\n"
     "*Before training:* a banana or a few dates with coffee\n"
     "*Dinner:* tuna or cottage cheese with vegetables\n"
     "And water all day long 💧"},
    {"nutrition",
     "الأكل قبل وبعد التمرين",
     "يا {first_name} تاكل إيه حوالين التمرين 🍌\n"
     "*قبلها بساعة أو ساعتين:* كربوهيدرات وشوية بروتين، زي شوفان بلبن\n"
     "*قبلها بنص ساعة:* موزة لو جعان\n"
     "*بعد التمرين:* بروتين وكربوهيدرات في خلال ساعتين، زي فراخ ورز\n"
     "ما تنساش الميه قبل وأثناء وبعد التمرين 💧",
     "Eating before and after training",
     "{first_name}, what to eat around training 🍌\n"
     "*1–2 hours before:* carbs and a little protein, like oats with milk\n"
     "*30 minutes before:* a banana if you're hungry\n"
     "*After training:* protein and carbs within two hours, like chicken and rice\n"
     "Don't forget water before, during and after 💧"},
    {"nutrition",
     "الميه والترطيب",
     "يا {first_name} ما تنساش الميه 💧\n"
     "1. اشرب 2–3 لتر في اليوم وأكتر في أيام التمرين\n"
     "2. كوباية أول ما تصحى\n"
     "3. اشرب على مراحل وانت بتتمرن وما تستناش لما تعطش\n"
     "4. لون البول الغامق معناه إنك محتاج ميه أكتر\n"
     "الترطيب = طاقة وأداء أحسن ⚡",
     "Water & hydration",
     "{first_name}, don't forget your water 💧\n"
     "1. Aim for 2–3 litres a day, more on training days\n"
     "2. A glass as soon as you wake up\n"
     "3. Sip during your workout — don't wait until you're thirsty\n"
     "4. Dark urine means you need more water\n"
     "Hydration = energy and better performance ⚡"},
    {"nutrition",
     "رمضان والتمرين",
     "يا {first_name} التمرين في رمضان 🌙\n"
     "1. أحسن وقت: قبل الفطار بساعة أو بعده بساعتين\n"
     "2. خلي التمرين أخف وأقصر\n"
     "3. الفطار: تمر وميه وبعدين وجبة متوازنة\n"
     "4. السحور: كربوهيدرات بطيئة وبروتين زي الفول والبيض والشوفان\n"
     "5. اشرب ميه على مراحل من الفطار للسحور\n"
     "رمضان كريم 🤍",
     "Ramadan & training",
     "{first_name}, training in Ramadan 🌙\n"
     "1. Best time: an hour before iftar, or two hours after it\n"
     "2. Keep the session lighter and shorter\n"
     "3. Iftar: dates and water, then a balanced meal\n"
     "4. Suhoor: slow carbs and protein, like fava beans, eggs and oats\n"
     "5. Drink water bit by bit from iftar to suhoor\n"
     "Ramadan Kareem 🤍"},
    {"motivation",
     "رسالة تحفيز",
     "يا {first_name} 🔥\n"
     "كل تمرين بيقربك خطوة من هدفك.\n"
     "مستنيينك النهارده في *{zarvo_name}* — ما تقطعش السلسلة 💪",
     "Motivation message",
     "{first_name} 🔥\n"
     "Every session brings you one step closer to your goal.\n"
     "We're waiting for you today at *{zarvo_name}* — don't break the streak 💪"},
    {"motivation",
     "اقتباس الأسبوع",
     "اقتباس الأسبوع ليك يا {first_name} ✨\n"
     "*«الالتزام أقوى من الحماس — تعالى حتى في الأيام اللي مش قادر فيها.»*\n"
     "أسبوع قوي إن شاء الله 💪",
     "Quote of the week",
     "Quote of the week for you, {first_name} ✨\n"
     "*“Discipline beats motivation — show up even on the days you don't feel like it.”*\n"
     "Have a strong week 💪"},
    {"motivation",
     "تذكير بالتمرين اليوم",
     "يا {first_name} تذكير: النهارده يوم تمرين 🏋️\n"
     "جهّز شنطتك واملا الزمزمية وتعالى.\n"
     "مستنيينك 💪",
     "Today's workout reminder",
     "{first_name}, a reminder: today is a training day 🏋️\n"
     "Pack your bag, fill your bottle and come on in.\n"
     "We're waiting for you 💪"},
    // ---- Seed version 2: sessions running out, the freeze, the leaderboard ----
    {"renewal",
     "حصصك قربت تخلص",
     "يا {first_name} 👋\n"
     "فاضل لك *{sessions_left} حصة* بس في باقتك.\n"
     "جدد من دلوقتي عشان تفضل مكمل على نفس الحماس 💪",
     "Your sessions are almost used up",
     "{first_name} 👋\n"
     "You only have *{sessions_left} sessions* left in your package.\n"
     "Renew now to keep the momentum going 💪"},
    {"freeze",
     "تأكيد تجميد الاشتراك",
     "أهلاً يا {first_name} ❄️\n"
     "اشتراكك في *{zarvo_name}* اتجمد لحد *{frozen_until}*.\n"
     "تاريخ الانتهاء الجديد بقى *{end_date}*.\n"
     "مستنيينك لما ترجع 🙌",
     "Freeze confirmation",
     "Hi {first_name} ❄️\n"
     "Your subscription at *{zarvo_name}* is frozen until *{frozen_until}*.\n"
     "Your new end date is *{end_date}*.\n"
     "We'll be waiting for you when you're back 🙌"},
    {"freeze",
     "التجميد هينتهي بكرة",
     "يا {first_name} 💪\n"
     "تجميد اشتراكك بينتهي بكرة، مستنيينك ترجع تكمل تمرينك في *{zarvo_name}*!",
     "The freeze ends tomorrow",
     "{first_name} 💪\n"
     "Your subscription freeze ends tomorrow — we're waiting for you to get back to training at *{zarvo_name}*!"},
    {"milestone",
     "متصدر لوحة الشرف",
     "مبروك يا {first_name}! 🥇\n"
     "انت *متصدر لوحة الشرف* في *{zarvo_name}* الشهر ده.\n"
     "انت قدوة للكل — كمّل كده 🔥",
     "Top of the leaderboard",
     "Congratulations {first_name}! 🥇\n"
     "You're at the *top of the leaderboard* at *{zarvo_name}* this month.\n"
     "You're an example to everyone — keep it going 🔥"},
    // ---- Seed version 3: referrals, badges and leads ----
    {"referral",
     "هات صاحبك واكسب أيام ببلاش",
     "يا {first_name} هات صاحبك واكسب أيام ببلاش 🤝\n"
     "كل صاحب يشترك في *{zarvo_name}* عن طريقك بيزوّد اشتراكك *{referral_days} يوم* هدية.\n"
     "ابعتلنا اسمه ورقمه واحنا نكمّل الباقي 🎁",
     "Bring a friend, earn free days",
     "{first_name}, bring a friend and earn free days 🤝\n"
     "Every friend who joins *{zarvo_name}* through you adds *{referral_days} free days* to your subscription.\n"
     "Send us their name and number and we'll take care of the rest 🎁"},
    {"referral",
     "شكرًا على الترشيح",
     "شكرًا يا {first_name}! 💛\n"
     "صاحبك اشترك معانا، وزودنا اشتراكك *{referral_days} يوم* هدية.\n"
     "اشتراكك بقى ينتهي يوم *{end_date}* 🎉",
     "Thanks for the referral",
     "Thank you {first_name}! 💛\n"
     "Your friend has joined us, and we've added *{referral_days} free days* to your subscription.\n"
     "Your subscription now ends on *{end_date}* 🎉"},
    {"milestone",
     "إنجاز جديد 🏅",
     "إنجاز جديد 🏅\n"
     "برافو يا {first_name} — وصلت لـ *{visits} زيارة* في *{zarvo_name}*!\n"
     "كل زيارة بتفرق، كمّل 💪",
     "New achievement 🏅",
     "New achievement 🏅\n"
     "Well done {first_name} — you've reached *{visits} visits* at *{zarvo_name}*!\n"
     "Every visit counts, keep going 💪"},
    {"absence",
     "وحشتنا — رجّعناك بعرض",
     "يا {first_name} وحشتنا 💛\n"
     "بقالنا فترة ما شوفناكش في *{zarvo_name}*. ارجع الأسبوع ده واحنا معاك خطوة بخطوة — لو محتاج تعديل في برنامجك كلّمنا 💪",
     "We miss you — come back with an offer",
     "{first_name}, we miss you 💛\n"
     "We haven't seen you at *{zarvo_name}* for a while. Come back this week and we'll be with you every step — if your program needs adjusting just tell us 💪"},
    {"lead",
     "متابعة بعد السؤال عن الأسعار",
     "أهلاً يا {first_name} 👋\n"
     "شكراً إنك سألت عن الأسعار في *{zarvo_name}*.\n"
     "لو عندك أي سؤال عن الباقات احنا موجودين نساعدك تختار المناسب ليك 🙌",
     "Follow-up after a price inquiry",
     "Hi {first_name} 👋\n"
     "Thanks for asking about our prices at *{zarvo_name}*.\n"
     "Any question about the packages? We'd love to help you choose the right one 🙌"},
    {"lead",
     "دعوة لحصة تجريبية مجانية",
     "يا {first_name} انت معزوم 🎟️\n"
     "*حصة تجريبية مجانية* في *{zarvo_name}* ومعاك كوتش يوجهك.\n"
     "اختار اليوم اللي يناسبك وقولنا 💪",
     "Free trial session invitation",
     "{first_name}, you're invited 🎟️\n"
     "A *free trial session* at *{zarvo_name}*, with a trainer to guide you.\n"
     "Pick the day that suits you and let us know 💪"},
    {"lead",
     "عرض لفترة محدودة",
     "يا {first_name} عرض لفترة محدودة ⏳\n"
     "اشترك في *{zarvo_name}* الأسبوع ده بسعر خاص.\n"
     "العرض قرب يخلص — رد علينا دلوقتي واحجز مكانك 🔥",
     "Limited-time offer",
     "{first_name}, a limited-time offer ⏳\n"
     "Join *{zarvo_name}* this week at a special price.\n"
     "The offer ends soon — reply now to book your place 🔥"},
    // ---- Seed version 4: the seasons and the best time to come in ----
    {"season",
     "رمضان كريم ومواعيدنا",
     "رمضان كريم يا {first_name} 🌙\n"
     "كل عيلة *{zarvo_name}* بتتمنالك شهر مبارك.\n"
     "مواعيدنا في رمضان: *{season_hours}*\n"
     "نشوفك في التمرين 💪",
     "Ramadan Kareem and our hours",
     "Ramadan Kareem, {first_name} 🌙\n"
     "The whole *{zarvo_name}* family wishes you a blessed month.\n"
     "Our Ramadan hours: *{season_hours}*\n"
     "See you at training 💪"},
    {"season",
     "عيد مبارك",
     "عيد مبارك يا {first_name}! 🎉\n"
     "كل سنة وانت وعيلتك طيبين من كل اللي في *{zarvo_name}*.\n"
     "استمتع بالعيد 🤍",
     "Eid Mubarak",
     "Eid Mubarak, {first_name}! 🎉\n"
     "Wishing you and your family joy and good health, from everyone at *{zarvo_name}*.\n"
     "Enjoy the holiday 🤍"},
    {"season",
     "جهّز نفسك للصيف",
     "يا {first_name} الصيف جاي ☀️\n"
     "ده أحسن وقت تبدأ تجهّز فيه نفسك.\n"
     "تعالى *{zarvo_name}* ونعملك خطة على قد هدفك 💪",
     "Get ready for summer",
     "{first_name}, summer is coming ☀️\n"
     "Now is the best time to start getting in shape.\n"
     "Come in to *{zarvo_name}* and we'll set you a plan for your goal 💪"},
    {"season",
     "سنة جديدة وبداية جديدة",
     "سنة سعيدة يا {first_name} 🎆\n"
     "سنة جديدة وبداية جديدة — خليها سنة أحسن فورمة ليك.\n"
     "احنا معاك خطوة بخطوة في *{zarvo_name}* 💪",
     "New year, new start",
     "Happy new year, {first_name} 🎆\n"
     "New year, new start — make this the year of your best shape.\n"
     "We're with you every step at *{zarvo_name}* 💪"},
    {"announcement",
     "أنسب وقت تيجي فيه",
     "أهلاً يا {first_name} 🕒\n"
     "مواعيدنا: *{opening_hours}*.\n"
     "أهدى أوقات في *{zarvo_name}* آخر الصبح وأول العصر — مثالية لتمرين على راحتك 😉",
     "The best time to come in",
     "Hi {first_name} 🕒\n"
     "Our hours: *{opening_hours}*.\n"
     "The quietest times at *{zarvo_name}* are late morning and early afternoon — perfect for a relaxed workout 😉"},
}};

// A view over the whole array, from which the version slices below are cut at compile time. The
// array's size is written by hand as 47 and has to equal the number of entries: one entry too many
// does not compile, but a size set too high compiles and leaves value-initialised entries at the
// end, which this span would hand out like real templates.
constexpr std::span<const SystemTemplate> all_templates{catalogue};

// The slices have to join without gap or overlap: 0 + 31 = 31, 31 + 4 = 35, 35 + 7 = 42 and 42 + 5
// = 47, the array's size. An entry put in the middle shifts what follows: one added at index 31
// would push the leaderboard text from 34 to 35, out of version 2 and into version 3, and leave
// the last template outside every slice. New templates go at the end, in a further version
// starting at 47, with both array sizes raised. Seeding skips versions already flagged, so
// enlarging an old slice would not reach databases that have it.
constexpr std::array<TemplateSeedVersion, 4> seed_versions{{
    {1, "templates_seed_v1", 0, all_templates.subspan(0, 31)},
    {2, "templates_seed_v2", 1000, all_templates.subspan(31, 4)},
    {3, "templates_seed_v3", 2000, all_templates.subspan(35, 7)},
    {4, "templates_seed_v4", 3000, all_templates.subspan(42, 5)},
}};

}  // namespace

// All 47 templates regardless of version, in array order. The span points at constants that live
// as long as the program, so a caller may keep it and the text it leads to without copying.
std::span<const SystemTemplate> system_templates() { return all_templates; }

// The four versions in ascending order, each with its slice of the same array that
// system_templates returns; walking the slices in turn visits each template once. The versions are
// constants too, so neither the outer span nor the slices inside it expire.
std::span<const TemplateSeedVersion> template_seed_versions() { return seed_versions; }

}  // namespace zarvo
